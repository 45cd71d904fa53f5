// A running Tesvar that is hard to see or to reach: it must still be asked
// to quit, and where it cannot be told for sure whether it runs, the quit
// step must not pass. Either way it is never moved while it runs.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "sim_mac.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testing_sim::EventAt;
using testing_sim::ExecutableOf;
using testing_sim::kBin;
using testing_sim::SimMac;
using testing_sim::ToolRun;

const char kApp[] = "/Applications/Tesvar.app";
const char kMenuUninstall[] = R"({"press": "Uninstall Tesvar"})";
const char kConfirmUninstall[] = R"({"press": "Uninstall Tesvar"})";
const char kDone[] = R"({"press": "Done"})";

// The kinds of the events that change something, in order.
std::vector<std::string> Work(const ToolRun& run) {
  std::vector<std::string> work;
  for (const std::string& kind : run.Kinds())
    if (kind != "activate" && kind != "alert") work.push_back(kind);
  return work;
}

// Why /proc/PID/exe of |pid| cannot be read; 0 when it can.
int ExecutableLinkError(pid_t pid) {
  char target[PATH_MAX];
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  return readlink(link.c_str(), target, sizeof target) < 0 ? errno : 0;
}

// Expects the uninstall to have asked |app| to quit, and to have moved
// Tesvar only once it had.
void ExpectQuitThenRemoved(const SimMac& mac, const ToolRun& run, pid_t app,
                           const std::string& name) {
  EXPECT_EQ(EventAt(run.Of("app-terminate"), 0)["pid"], app) << name;
  EXPECT_NE(mac.ReadFile("/app.log").find("term " + std::to_string(app)),
            std::string::npos)
      << name;
  EXPECT_FALSE(SimMac::IsAlive(app)) << name;
  EXPECT_EQ(Work(run), (std::vector<std::string>{"app-terminate", "launch",
                                                 "launch", "trash"}))
      << name;
  EXPECT_EQ(run.LastAlertTitle(), "Tesvar removed") << name;
  EXPECT_TRUE(mac.Exists(std::string(kBin) + "/Tesvar.app/Contents/Info.plist"))
      << name;
}

// Expects the uninstall to have stopped at the quit step without a request
// to anything, with |app| still running and Tesvar where it was.
void ExpectStoppedAtTheQuitStep(const SimMac& mac, const ToolRun& run,
                                pid_t app, const std::string& name) {
  EXPECT_EQ(run.LastAlertTitle(), "Quit Tesvar first") << name;
  EXPECT_TRUE(run.Of("app-terminate").empty()) << name;
  EXPECT_TRUE(SimMac::IsAlive(app)) << name;
  EXPECT_TRUE(run.Of("trash").empty()) << name;
  EXPECT_TRUE(mac.ResetToolCalls().empty()) << name;
  EXPECT_TRUE(mac.Exists(std::string(kApp) + "/Contents/Info.plist")) << name;
}

TEST(RunningApp, QuitRequestArrivesWithoutPidfds) {
  struct Case {
    const char* error;
    const char* calls;
    const char* mode;
  } cases[] = {
      {"ENOSYS", "pidfd_open,pidfd_send_signal", "quit"},
      {"EPERM", "pidfd_open,pidfd_send_signal", "quit"},
      // A descriptor is had, but no signal can be sent through it.
      {"ENOSYS", "pidfd_send_signal", "quit"},
      // Its main thread's entry is a zombie while the process runs on.
      {"ENOSYS", "pidfd_open,pidfd_send_signal", "main-ends"},
  };
  for (const Case& c : cases) {
    const std::string name =
        std::string(c.error) + " from " + c.calls + ", " + c.mode;
    SimMac mac;
    mac.InstallTesvar();
    mac.WriteResetTool("exit 0");
    mac.UseInThisProcess();  // The stand-in logs where the request arrives.
    const pid_t app = mac.StartApp(kApp, c.mode);
    mac.SetAnswers({kMenuUninstall, kConfirmUninstall, kDone});
    const ToolRun run = mac.Run(
        TESVAR_WITHOUT_PIDFDS,
        {c.error, c.calls, ExecutableOf(testing_sim::UninstallerBundle())});
    ExpectQuitThenRemoved(mac, run, app, name);
    // One request, then the wait in slices until the app has gone.
    EXPECT_LT(run.seconds, 5) << name;
  }
}

TEST(RunningApp, QuitStepTestsHoldWithoutPidfds) {
  // The quit step's own tests that see a request through, run again in a
  // process where pidfds are missing: requests by process id, exits seen
  // through /proc, and an id that another process has taken is left alone.
  SimMac mac;  // For its runner only.
  const ToolRun run = mac.Run(
      TESVAR_WITHOUT_PIDFDS,
      {"ENOSYS", "pidfd_open,pidfd_send_signal",
       fs::read_symlink("/proc/self/exe").string(),
       "--gtest_filter=QuitInstalledAppTest.QuitsAnInstanceStartedThroughALink:"
       "QuitInstalledAppTest.WaitEndsSoonAfterASlowInstanceCloses:"
       "QuitInstalledAppTest.InstancesCloseOneAtATimeInStartOrder:"
       "QuitInstalledAppTest.InstanceGoneBeforeItsTurnCostsNothing:"
       "Faults.AppGoneBetweenTheScanAndTheRequestIsNotSignalled:"
       "Faults.AppsExitingOnTheirOwnDuringTheQuitStepNeverFailIt"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("[  PASSED  ] 6 tests."), std::string::npos)
      << run.out;
}

TEST(RunningApp, InstanceWhoseMainThreadEndedIsAskedToQuit) {
  SimMac mac;
  mac.InstallTesvar();
  mac.WriteResetTool("exit 0");
  mac.UseInThisProcess();  // The stand-in logs where the request arrives.
  const pid_t app = mac.StartApp(kApp, "main-ends");
  ASSERT_EQ(ExecutableLinkError(app), ENOENT);
  mac.SetAnswers({kMenuUninstall, kConfirmUninstall, kDone});
  ExpectQuitThenRemoved(mac, mac.RunUninstaller(), app, "main-ends");
}

// ---- Processes whose executable an ordinary user cannot read --------------

// The ordinary user that a test run as root takes on, to see what such a
// user sees: who owns a process, and what of it can be read, differ for
// root. Absent when the test does not run as root.
struct User {
  uid_t uid;
  gid_t gid;
};

std::optional<User> OrdinaryUserForRoot() {
  if (geteuid() != 0) return std::nullopt;
  const passwd* nobody = getpwnam("nobody");
  return nobody && nobody->pw_uid != 0 ? User{nobody->pw_uid, nobody->pw_gid}
                                       : User{65534, 65534};
}

// Runs |argv| and gives its exit status; -1 when it could not be started.
int RunQuietly(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const int failed =
      posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) return -1;
  int status;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A simulated Mac where the stand-ins and the uninstaller run as an
// ordinary user: as the user running the test, or, for root, as nobody,
// with the folder and a copy of the uninstaller handed to that user.
class AsOrdinaryUser {
 public:
  // False, with |why| set, when root cannot take on another user here.
  bool Prepare(SimMac& mac, std::string* why) {
    mac_ = &mac;
    tool_ = ExecutableOf(testing_sim::UninstallerBundle());
    user_ = OrdinaryUserForRoot();
    if (!user_) return true;
    const std::string bundle = mac.Host("/Tools/Tesvar Uninstaller.app");
    fs::create_directories(bundle);
    fs::copy(testing_sim::UninstallerBundle(), bundle,
             fs::copy_options::recursive);
    tool_ = ExecutableOf(bundle);
    HandOver(mac.root());
    launcher_ = {TESVAR_AS_USER, std::to_string(user_->uid),
                 std::to_string(user_->gid)};
    std::vector<std::string> probe = launcher_;
    probe.insert(probe.end(),
                 {"/bin/sh", "-c", "test -w \"$0\" && test -x \"$1\"",
                  mac.root(), tool_});
    if (RunQuietly(probe) != 0) {
      *why = "root cannot run programs as uid " + std::to_string(user_->uid) +
             " with the simulated Mac here";
      return false;
    }
    return true;
  }

  // Gives the whole simulated Mac to the user again, after files were
  // added to it.
  void HandOverAgain() const {
    if (user_) HandOver(mac_->root());
  }

  // Gives the user |other| too, for programs run from it.
  void Share(const SimMac& other) const {
    if (user_) HandOver(other.root());
  }

  pid_t StartApp(const std::string& executable, const std::string& mode) {
    HandOverAgain();
    return mac_->StartProgram(executable, mode, launcher_);
  }

  // Whether StartAppAsSetUserId can be used: only root can start a process
  // whose effective user is not its real one.
  bool CanStartAsSetUserId() const { return user_.has_value(); }

  // Starts the stand-in with the user as its real user and another as its
  // effective one, as a set-user-ID program runs.
  pid_t StartAppAsSetUserId(const std::string& executable,
                            const std::string& mode) {
    HandOverAgain();
    const std::string ids =
        std::to_string(user_->uid) + ':' + std::to_string(user_->uid - 1);
    return mac_->StartProgram(executable, mode,
                              {TESVAR_AS_USER, ids, launcher_.back()});
  }

  ToolRun RunUninstaller() const {
    HandOverAgain();
    if (!user_) return mac_->Run(tool_);
    std::vector<std::string> args(launcher_.begin() + 1, launcher_.end());
    args.push_back(tool_);
    return mac_->Run(launcher_.front(), args);
  }

 private:
  void HandOver(const std::string& root) const {
    // Others may look in too: a set-user-ID stand-in runs from it.
    chmod(root.c_str(), 0755);
    lchown(root.c_str(), user_->uid, user_->gid);
    for (const auto& entry : fs::recursive_directory_iterator(root))
      lchown(entry.path().c_str(), user_->uid, user_->gid);
  }

  SimMac* mac_ = nullptr;
  std::optional<User> user_;
  std::vector<std::string> launcher_;
  std::string tool_;
};

TEST(RunningApp, HiddenInstanceStopsTheQuitStepAndOthersDoNot) {
  struct Case {
    const char* name;
    const char* program;     // A Mac path.
    const char* identifier;  // Of the bundle it runs from, if it is not
                             // Tesvar's.
    bool in_another_mac;
    bool set_user_id;  // Its effective user is another, it the real one.
    bool stops;
  } cases[] = {
      {"Tesvar, not dumpable", "/Applications/Tesvar.app/Contents/MacOS/Tesvar",
       nullptr, false, false, true},
      // Its /proc entry is its effective user's, and it is the user's by its
      // real one.
      {"Tesvar, set-user-ID", "/Applications/Tesvar.app/Contents/MacOS/Tesvar",
       nullptr, false, true, true},
      // An agent of the user's, such as ssh-agent or gpg-agent.
      {"an agent outside any bundle", "/usr/libexec/agent", nullptr, false,
       false, false},
      {"another app, not dumpable",
       "/Applications/Other.app/Contents/MacOS/Tesvar", "com.example.other",
       false, false, false},
      // Another test's, say: it is no business of this Mac's.
      {"Tesvar of another simulated Mac, not dumpable",
       "/Applications/Tesvar.app/Contents/MacOS/Tesvar", nullptr, true, false,
       false},
  };
  for (const Case& c : cases) {
    SimMac mac;
    SimMac other;
    mac.InstallTesvar();
    other.InstallTesvar();
    if (c.identifier) {
      mac.InstallTesvar("/Applications/Other.app", c.identifier);
    } else if (!mac.Exists(c.program)) {
      mac.WriteFile(c.program, "");
      fs::copy_file(testing_sim::StandInProgram(), mac.Host(c.program),
                    fs::copy_options::overwrite_existing);
    }
    mac.WriteResetTool("exit 0");
    mac.SetAnswers({kMenuUninstall, kConfirmUninstall, kDone});
    AsOrdinaryUser user;
    std::string why;
    if (!user.Prepare(mac, &why)) GTEST_SKIP() << why;
    user.Share(other);
    const std::string program =
        (c.in_another_mac ? other : mac).Host(c.program);
    if (c.set_user_id && !user.CanStartAsSetUserId()) continue;
    const pid_t app = c.set_user_id ? user.StartAppAsSetUserId(program, "quit")
                                    : user.StartApp(program, "undumpable");
    ASSERT_TRUE(SimMac::IsAlive(app)) << c.name;
    const ToolRun run = user.RunUninstaller();
    if (c.stops) {
      ExpectStoppedAtTheQuitStep(mac, run, app, c.name);
    } else {
      EXPECT_EQ(run.LastAlertTitle(), "Tesvar removed") << c.name;
      EXPECT_TRUE(run.Of("app-terminate").empty()) << c.name;
      EXPECT_TRUE(SimMac::IsAlive(app)) << c.name;
      EXPECT_FALSE(mac.Exists(kApp)) << c.name;
    }
  }
}

// ---- An executable whose path is longer than PATH_MAX ---------------------

// Makes the folder |name| in the folder |parent| and opens it.
int MakeFolderAt(int parent, const std::string& name) {
  mkdirat(parent, name.c_str(), 0755);
  return openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Writes |contents| to the file |name| in the folder |parent|.
void WriteFileAt(int parent, const std::string& name,
                 const std::string& contents, mode_t mode) {
  const int fd = openat(parent, name.c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  ASSERT_GE(fd, 0) << name;
  ASSERT_EQ(write(fd, contents.data(), contents.size()),
            static_cast<ssize_t>(contents.size()));
  close(fd);
}

// A Tesvar bundle named Tesvar.app in the folder |parent|, made one relative
// step at a time, so that its own path may be as long as it likes.
void InstallTesvarAt(int parent) {
  const int bundle = MakeFolderAt(parent, "Tesvar.app");
  const int contents = MakeFolderAt(bundle, "Contents");
  const int macos = MakeFolderAt(contents, "MacOS");
  ASSERT_GE(macos, 0);
  WriteFileAt(contents, "Info.plist",
              testing_sim::InfoPlist("com.dorvane.tesvar"), 0644);
  std::ifstream in(testing_sim::StandInProgram(), std::ios::binary);
  WriteFileAt(macos, "Tesvar",
              std::string(std::istreambuf_iterator<char>(in), {}), 0755);
  close(macos);
  close(contents);
  close(bundle);
}

// Removes everything in the folder |fd| (which it closes), one relative step
// at a time: the paths may be too long to name in one go.
void EmptyFolder(int fd) {
  DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
  if (!dir) {
    if (fd >= 0) close(fd);
    return;
  }
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  for (const std::string& name : names) {
    if (unlinkat(dirfd(dir), name.c_str(), 0) == 0) continue;
    EmptyFolder(openat(dirfd(dir), name.c_str(),
                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    unlinkat(dirfd(dir), name.c_str(), AT_REMOVEDIR);
  }
  closedir(dir);
}

// Removes the folder at |path| and all in it when it goes, however long the
// paths inside it are.
class RemovedWhenDone {
 public:
  explicit RemovedWhenDone(std::string path) : path_(std::move(path)) {}
  ~RemovedWhenDone() {
    EmptyFolder(open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    rmdir(path_.c_str());
  }
  RemovedWhenDone(const RemovedWhenDone&) = delete;
  RemovedWhenDone& operator=(const RemovedWhenDone&) = delete;

 private:
  std::string path_;
};

// The stand-in is started from the folder that holds its bundle, as
// Tesvar.app/Contents/MacOS/Tesvar: no path that long could be given.
constexpr char kRelativeProgram[] = "Tesvar.app/Contents/MacOS/Tesvar";

TEST(RunningApp, InstalledTesvarWhoseExecutablePathIsTooLongStopsTheQuitStep) {
  // A simulated Mac whose root is just long enough that the executable's
  // path passes PATH_MAX, while each path the uninstaller works with (the
  // bundle, its Info.plist, the Bin) stays below it: the running Tesvar is
  // the very one that would be moved.
  const std::size_t root_length =
      PATH_MAX - (std::string(kApp) + "/Contents/MacOS/Tesvar").size();
  const std::size_t root_name = std::string("/tesvar-sim-XXXXXX").size();
  char top_pattern[] = "/tmp/tesvar-long-XXXXXX";
  ASSERT_NE(mkdtemp(top_pattern), nullptr);
  const RemovedWhenDone remove_top(top_pattern);
  std::string base = fs::canonical(top_pattern).string();
  ASSERT_LT(base.size() + 2 + root_name, root_length);
  while (base.size() + root_name < root_length) {
    // Folders of 200 characters, and never one of none at the end.
    const std::size_t left = root_length - root_name - base.size();
    const std::size_t step =
        left <= 201 ? left : std::min<std::size_t>(201, left - 2);
    base += '/';
    base.append(step - 1, 'd');
  }
  fs::create_directories(base);
  // SimMac makes its root in TMPDIR.
  const char* tmpdir = getenv("TMPDIR");
  const std::string saved = tmpdir ? tmpdir : "";
  setenv("TMPDIR", base.c_str(), 1);
  SimMac mac;
  tmpdir ? setenv("TMPDIR", saved.c_str(), 1) : unsetenv("TMPDIR");
  ASSERT_EQ(mac.root().size(), root_length);
  const int applications = open(mac.Host("/Applications").c_str(),
                                O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(applications, 0);
  InstallTesvarAt(applications);
  mac.WriteResetTool("exit 0");
  mac.SetAnswers({kMenuUninstall, kConfirmUninstall, kDone});
  const pid_t app =
      mac.StartProgram(kRelativeProgram, "quit", {}, applications);
  close(applications);
  ASSERT_EQ(ExecutableLinkError(app), ENAMETOOLONG);
  ExpectStoppedAtTheQuitStep(mac, mac.RunUninstaller(), app,
                             "the installed Tesvar");
}

TEST(RunningApp, CopyOfTesvarDeeperThanPathMaxStopsTheQuitStep) {
  // A copy whose bundle's own path is longer than PATH_MAX, made one
  // relative step at a time, beside the installed Tesvar, which does not
  // run.
  SimMac mac;
  mac.InstallTesvar();
  mac.WriteResetTool("exit 0");
  mac.SetAnswers({kMenuUninstall, kConfirmUninstall, kDone});
  mac.MakeDirectory("/Volumes/Deep");
  const RemovedWhenDone remove_deep(mac.Host("/Volumes/Deep"));
  int folder = open(mac.Host("/Volumes/Deep").c_str(),
                    O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int depth = 0; folder >= 0 && depth <= PATH_MAX / 200; ++depth) {
    const int next = MakeFolderAt(folder, std::string(200, 'd'));
    close(folder);
    folder = next;
  }
  ASSERT_GE(folder, 0);
  InstallTesvarAt(folder);
  const pid_t app = mac.StartProgram(kRelativeProgram, "quit", {}, folder);
  close(folder);
  ASSERT_EQ(ExecutableLinkError(app), ENAMETOOLONG);
  ExpectStoppedAtTheQuitStep(mac, mac.RunUninstaller(), app,
                             "a copy deep in a folder");
}

}  // namespace
