// The contract tests' fixture on macOS: real scratch folders, one in the
// user's Library/Caches (a path with no link and no /private in it) and one
// in /private/var/tmp, with the built stand-in app copied in when a test
// asks for one. The
// application object is set up first, as the tool sets it up before its
// first dialog, so that running applications and the run loop behave as
// they do in the tool.

#import <AppKit/AppKit.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "contract/fixture.h"
#include "contract/wait.h"
#include "platform/application.h"

namespace contract {

const char kStandInIdentifier[] = "com.dorvane.tesvar.contract-stand-in";

namespace {

class ApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { platform::SharedApplication(); }
};

[[maybe_unused]] ::testing::Environment* const application_environment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

NSString* ToNS(const std::string& text) {
  return [[NSString alloc] initWithBytes:text.data()
                                  length:text.size()
                                encoding:NSUTF8StringEncoding];
}

std::string Parent(const std::string& path) { return path.substr(0, path.rfind('/')); }

void MakeFolders(const std::string& path) {
  [[NSFileManager defaultManager] createDirectoryAtPath:ToNS(path)
                            withIntermediateDirectories:YES
                                             attributes:nil
                                                  error:nil];
}

void Remove(const std::string& path) {
  [[NSFileManager defaultManager] removeItemAtPath:ToNS(path) error:nil];
}

// What a place that TCC keeps from an app without Full Disk Access shows
// this process.
enum class Finding {
  kRead,      // Its contents were read.
  kRefused,   // TCC refused it, or gave nothing where there is something.
  kNoAnswer,  // Missing, or closed by its mode: it tells nothing either way.
};

const char* Describe(Finding finding) {
  switch (finding) {
    case Finding::kRead:
      return "read";
    case Finding::kRefused:
      return "refused";
    case Finding::kNoAnswer:
      return "tells nothing (missing or closed by its mode)";
  }
  return "";
}

// An open that failed: TCC refuses with EPERM ("Operation not permitted");
// ENOENT (nothing there) and EACCES (its mode) say nothing of TCC.
Finding AfterFailedOpen(int error) {
  return error == EPERM ? Finding::kRefused : Finding::kNoAnswer;
}

// Whether the file at |path| gives its first bytes, |header|. An open alone
// is no proof (PermissionsKit took one for access on macOS 14.4.1 without
// Full Disk Access: MacPaw/PermissionsKit#30), nor is an empty read, which
// TCC has been seen to give for a protected file (osaurus-ai/osaurus#2613).
Finding ReadHeader(const std::string& path, const std::string& header) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return AfterFailedOpen(errno);
  std::string start(header.size(), '\0');
  ssize_t n;
  do n = read(fd, start.data(), start.size());
  while (n < 0 && errno == EINTR);
  close(fd);
  return n == static_cast<ssize_t>(header.size()) && start == header ? Finding::kRead
                                                                     : Finding::kRefused;
}

// Whether the folder at |path| lists an entry of its own.
Finding ListFolder(const std::string& path) {
  DIR* folder = opendir(path.c_str());
  if (!folder) return AfterFailedOpen(errno);
  errno = 0;
  bool listed = false;
  for (const dirent* entry; !listed && (entry = readdir(folder));)
    listed = strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0;
  const int error = errno;
  closedir(folder);
  if (listed) return Finding::kRead;
  return error == EPERM ? Finding::kRefused : Finding::kNoAnswer;
}

// A new folder named PREFIX-XXXXXX in |parent|; empty when none was made.
std::string MakeScratchFolder(const std::string& parent) {
  std::string pattern = parent + "/tesvar-contract-XXXXXX";
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

}  // namespace

struct Fixture::Platform {
  std::vector<std::string> remove_at_end;
  std::vector<std::string> made_read_only;
  std::vector<int> fifo_readers;
  std::vector<pid_t> started;  // Children, reaped at the end.
};

Fixture::Fixture() : platform_(std::make_unique<Platform>()) {
  @autoreleasepool {
    folder_ = MakeScratchFolder(std::string(NSHomeDirectory().fileSystemRepresentation) +
                                "/Library/Caches");
    private_folder_ = MakeScratchFolder("/private/var/tmp");
    EXPECT_FALSE(folder_.empty() || private_folder_.empty()) << "no scratch folder";
  }
}

Fixture::~Fixture() {
  @autoreleasepool {
    // Stand-ins opened from the folder, those that declined to quit too.
    std::vector<NSRunningApplication*> opened;
    for (NSRunningApplication* app in
         [NSRunningApplication runningApplicationsWithBundleIdentifier:ToNS(kStandInIdentifier)]) {
      NSString* bundle = app.bundleURL.URLByResolvingSymlinksInPath.path;
      NSString* folder = [NSURL fileURLWithPath:ToNS(folder_)].URLByResolvingSymlinksInPath.path;
      if (bundle && folder && [bundle hasPrefix:folder]) {
        [app forceTerminate];
        opened.push_back(app);
      }
    }
    for (NSRunningApplication* app : opened)
      RunLoopUntil([app] { return static_cast<bool>(app.terminated); }, 10.0);
    // Those started directly were ended above with the rest; one that
    // never got so far ends itself in time.
    for (const pid_t pid : platform_->started) waitpid(pid, nullptr, WNOHANG);
    for (const int fd : platform_->fifo_readers) close(fd);
    for (const std::string& folder : platform_->made_read_only) chmod(folder.c_str(), 0755);
    // Without Full Disk Access the Bin is private and this fails: what a
    // test put there stays for the user to empty.
    for (const std::string& path : platform_->remove_at_end) Remove(path);
    if (!folder_.empty()) Remove(folder_);
    if (!private_folder_.empty()) Remove(private_folder_);
  }
}

std::string Fixture::At(const std::string& name) const { return folder_ + "/" + name; }

void Fixture::WriteFile(const std::string& path, const std::string& contents) const {
  @autoreleasepool {
    MakeFolders(Parent(path));
    NSData* data = [NSData dataWithBytes:contents.data() length:contents.size()];
    EXPECT_TRUE([data writeToFile:ToNS(path) atomically:NO]) << path;
  }
}

std::string Fixture::ReadFile(const std::string& path) const {
  @autoreleasepool {
    NSData* data = [NSData dataWithContentsOfFile:ToNS(path)];
    if (!data) return "";
    return std::string(static_cast<const char*>(data.bytes), data.length);
  }
}

void Fixture::MakeFolder(const std::string& path) const {
  @autoreleasepool {
    MakeFolders(path);
  }
}

void Fixture::WriteInfoPlist(const std::string& bundle, const std::string& identifier) const {
  WriteFile(bundle + "/Contents/Info.plist",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<plist version=\"1.0\">\n<dict>\n"
            "\t<key>CFBundleIdentifier</key>\n\t<string>" +
                identifier +
                "</string>\n"
                "\t<key>CFBundlePackageType</key>\n\t<string>APPL</string>\n"
                "</dict>\n</plist>\n");
}

void Fixture::MakeLink(const std::string& target, const std::string& link) const {
  @autoreleasepool {
    MakeFolders(Parent(link));
    EXPECT_TRUE([[NSFileManager defaultManager] createSymbolicLinkAtPath:ToNS(link)
                                                     withDestinationPath:ToNS(target)
                                                                   error:nil])
        << link;
  }
}

void Fixture::Move(const std::string& from, const std::string& to) const {
  EXPECT_EQ(rename(from.c_str(), to.c_str()), 0) << from;
}

void Fixture::Delete(const std::string& path) const {
  @autoreleasepool {
    Remove(path);
  }
}

void Fixture::MakeFifo(const std::string& path, const std::string& contents) {
  MakeFolders(Parent(path));
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
  // A reader first, so that the writer's open does not wait; the reader
  // keeps what was written after the writer has gone.
  const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_TRUE(reader >= 0 && writer >= 0 &&
              write(writer, contents.data(), contents.size()) ==
                  static_cast<ssize_t>(contents.size()))
      << path;
  if (writer >= 0) close(writer);
  if (reader >= 0) platform_->fifo_readers.push_back(reader);
}

std::string Fixture::PathForChildren(const std::string& path) const { return path; }

bool Fixture::HasFullDiskAccess() const {
  // Each place below is kept by TCC from an app without Full Disk Access on
  // macOS 13 to 15, and the reports disagree on which can be read without
  // it on some versions: the user's TCC database (osaurus-ai/osaurus#2605),
  // the system's opened though not read (MacPaw/PermissionsKit#30). So the
  // runner is taken to have Full Disk Access only when one of them was read
  // and none was refused. A missing place proves nothing, and the user's
  // Safari folder is left out: upgraded Macs keep stale copies there that
  // TCC no longer keeps (osaurus-ai/osaurus#2524). The Bin itself is never
  // asked: its privacy is what the test checks.
  @autoreleasepool {
    const std::string home = NSHomeDirectory().fileSystemRepresentation;
    const std::string sqlite("SQLite format 3\0", 16);
    const std::pair<std::string, Finding> findings[] = {
        {"the system's TCC database",
         ReadHeader("/Library/Application Support/com.apple.TCC/TCC.db", sqlite)},
        {"the user's TCC database",
         ReadHeader(home + "/Library/Application Support/com.apple.TCC/TCC.db", sqlite)},
        // Listed after the grant by bysiber/cleardisk#41.
        {"the user's Mail folder", ListFolder(home + "/Library/Mail")},
    };
    bool read = false, refused = false;
    std::string told;
    for (const auto& [place, finding] : findings) {
      read = read || finding == Finding::kRead;
      refused = refused || finding == Finding::kRefused;
      told += std::string("\n  ") + place + ": " + Describe(finding);
    }
    const bool full_disk_access = read && !refused;
    printf("Full Disk Access probes:%s\n  so this runner %s Full Disk Access\n", told.c_str(),
           full_disk_access ? "has" : "is taken to have no");
    return full_disk_access;
  }
}

bool Fixture::RefusesEveryLookIntoTheBin() const {
  // Whether macOS refuses an item's metadata in the Bin is not known.
  return false;
}

std::string Fixture::BinFolder() const {
  @autoreleasepool {
    return std::string(NSHomeDirectory().fileSystemRepresentation) + "/.Trash";
  }
}

void Fixture::InstallStandIn(const std::string& bundle, bool refuses_to_quit) const {
  @autoreleasepool {
    MakeFolders(Parent(bundle));
    EXPECT_TRUE([[NSFileManager defaultManager] copyItemAtPath:ToNS(TESVAR_MAC_STAND_IN)
                                                        toPath:ToNS(bundle)
                                                         error:nil])
        << bundle;
  }
  WriteFile(bundle + ".stand-in", refuses_to_quit ? "refuse-quit\n" : "quit\n");
}

bool Fixture::AwaitStandInReady(const std::string& bundle, double seconds) const {
  @autoreleasepool {
    NSString* ready = ToNS(bundle + ".ready");
    return RunLoopUntil(
        [ready] {
          return static_cast<bool>([[NSFileManager defaultManager] fileExistsAtPath:ready]);
        },
        seconds);
  }
}

void Fixture::HoldStandIn(const std::string& bundle) const { WriteFile(bundle + ".hold", ""); }

void Fixture::ReleaseStandIn(const std::string& bundle) const {
  unlink((bundle + ".hold").c_str());
}

bool Fixture::StartStandInElsewhere(const std::string& bundle, double seconds) {
  // Its executable started directly: LaunchServices learns of it only when
  // it makes its application object, as for an app another program ran.
  // The copy's executable is named as the built one's bundle is.
  const std::string built = TESVAR_MAC_STAND_IN;
  const std::string name = built.substr(built.rfind('/') + 1);
  std::string executable =
      bundle + "/Contents/MacOS/" + name.substr(0, name.size() - std::string(".app").size());
  char* argv[] = {executable.data(), nullptr};
  const pid_t pid = fork();
  if (pid == 0) {
    execv(executable.c_str(), argv);
    _exit(127);
  }
  if (pid < 0) return false;
  platform_->started.push_back(pid);
  return AwaitStandInReady(bundle, seconds);
}

std::string Fixture::OwnIdentifierOfStandIn(const std::string& bundle) const {
  return ReadFile(bundle + ".identifier");
}

int Fixture::QuitRequestsDeclined(const std::string& bundle) const {
  const std::string log = ReadFile(bundle + ".declined");
  return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
}

void Fixture::PreventMoveToBin(const std::string& path) {
  // An item cannot leave a folder that its owner may not write to.
  const std::string folder = Parent(path);
  EXPECT_EQ(chmod(folder.c_str(), 0555), 0) << folder;
  platform_->made_read_only.push_back(folder);
}

void Fixture::RemoveAtEnd(const std::string& path) { platform_->remove_at_end.push_back(path); }

}  // namespace contract
