// The contract tests' fixture on the simulated Mac: a throwaway simulated
// Mac for each test, pointed at from this process, with the scratch folder
// in its user's home, a second one in /private/var, and the host's shell
// and sleep linked in at /bin.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "contract/fixture.h"
#include "contract/wait.h"
#include "sim_mac.h"

namespace contract {

const char kStandInIdentifier[] = "com.dorvane.tesvar.contract-stand-in";

// Descriptors that the fixture keeps open until it ends.
struct HeldOpen {
  std::vector<int> fds;
  ~HeldOpen() {
    for (const int fd : fds) close(fd);
  }
};

struct Fixture::Platform {
  testing_sim::SimMac mac;
  HeldOpen fifo_readers;  // Goes first: the simulated Mac holds the FIFOs.
};

Fixture::Fixture()
    : platform_(std::make_unique<Platform>()),
      folder_(std::string(testing_sim::kHome) + "/Scratch"),
      private_folder_("/private/var/tmp/Scratch") {
  platform_->mac.MakeDirectory(folder_);
  platform_->mac.MakeDirectory(private_folder_);
  for (const char* program : {kShell, kSleep})
    platform_->mac.Link(program, program);
  platform_->mac.UseInThisProcess();
}

// The simulated Mac goes with everything in it, stand-ins included.
Fixture::~Fixture() = default;

std::string Fixture::At(const std::string& name) const {
  return folder_ + "/" + name;
}

void Fixture::WriteFile(const std::string& path,
                        const std::string& contents) const {
  platform_->mac.WriteFile(path, contents);
}

std::string Fixture::ReadFile(const std::string& path) const {
  return platform_->mac.ReadFile(path);
}

void Fixture::MakeFolder(const std::string& path) const {
  platform_->mac.MakeDirectory(path);
}

void Fixture::WriteInfoPlist(const std::string& bundle,
                             const std::string& identifier) const {
  platform_->mac.WriteFile(bundle + "/Contents/Info.plist",
                           testing_sim::InfoPlist(identifier));
}

void Fixture::MakeLink(const std::string& target,
                       const std::string& link) const {
  // An absolute target is a Mac path, and so lies under the root.
  const std::string host_target =
      target.starts_with('/') ? platform_->mac.Host(target) : target;
  platform_->mac.Link(host_target, link);
}

void Fixture::Move(const std::string& from, const std::string& to) const {
  std::filesystem::rename(platform_->mac.Host(from), platform_->mac.Host(to));
}

void Fixture::Delete(const std::string& path) const {
  std::filesystem::remove_all(platform_->mac.Host(path));
}

void Fixture::MakeFifo(const std::string& path, const std::string& contents) {
  const std::string host = platform_->mac.Host(path);
  std::filesystem::create_directories(
      std::filesystem::path(host).parent_path());
  if (mkfifo(host.c_str(), 0644) != 0) throw std::runtime_error("no FIFO");
  // A reader first, so that the writer's open does not wait; the reader
  // keeps what was written after the writer has gone.
  const int reader = open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const int writer = open(host.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  const bool written = reader >= 0 && writer >= 0 &&
                       write(writer, contents.data(), contents.size()) ==
                           static_cast<ssize_t>(contents.size());
  if (writer >= 0) close(writer);
  if (reader >= 0) platform_->fifo_readers.fds.push_back(reader);
  if (!written) throw std::runtime_error("the FIFO was not filled");
}

std::string Fixture::PathForChildren(const std::string& path) const {
  return platform_->mac.Host(path);
}

std::string Fixture::BinFolder() const { return testing_sim::kBin; }

bool Fixture::HasFullDiskAccess() const { return false; }

bool Fixture::RefusesEveryLookIntoTheBin() const { return true; }

void Fixture::InstallStandIn(const std::string& bundle,
                             bool refuses_to_quit) const {
  platform_->mac.InstallTesvar(bundle, kStandInIdentifier);
  // The stand-in, opened with no arguments, reads this beside its bundle.
  platform_->mac.WriteFile(bundle + ".stand-in",
                           refuses_to_quit ? "refuse-quit\n" : "quit\n");
}

bool Fixture::AwaitStandInReady(const std::string& bundle,
                                double seconds) const {
  return RunLoopUntil(
      [this, &bundle] { return platform_->mac.Exists(bundle + ".ready"); },
      seconds);
}

void Fixture::HoldStandIn(const std::string& bundle) const {
  platform_->mac.WriteFile(bundle + ".hold", "");
}

void Fixture::ReleaseStandIn(const std::string& bundle) const {
  std::filesystem::remove(platform_->mac.Host(bundle + ".hold"));
}

bool Fixture::StartStandInElsewhere(const std::string& bundle, double) {
  // Started by this process, not through the workspace: the simulated Mac
  // knows it only once it has checked in, which it has when this returns.
  try {
    platform_->mac.StartApp(bundle);
  } catch (const std::runtime_error&) {
    return false;
  }
  return true;
}

std::string Fixture::OwnIdentifierOfStandIn(const std::string& bundle) const {
  return platform_->mac.ReadFile(bundle + ".identifier");
}

int Fixture::QuitRequestsDeclined(const std::string& bundle) const {
  std::ifstream log(platform_->mac.Host(bundle + ".declined"));
  int count = 0;
  for (std::string line; std::getline(log, line);) ++count;
  return count;
}

void Fixture::PreventMoveToBin(const std::string&) {
  // A file where the Bin should be: the Bin cannot be made, so nothing can
  // be moved there. (Denying write access to the item's folder would not
  // stop a test run as root.)
  std::filesystem::remove_all(platform_->mac.Host(testing_sim::kBin));
  platform_->mac.WriteFile(testing_sim::kBin, "not a folder");
}

void Fixture::RemoveAtEnd(const std::string&) {
  // The Bin lies in the simulated Mac, which goes at the end anyway.
}

}  // namespace contract
