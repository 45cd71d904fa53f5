// The contract tests' fixture on the simulated Mac: a throwaway simulated
// Mac for each test, pointed at from this process, with the scratch folder
// in its user's home, a second one in /private/var, and the host's shell
// and sleep linked in at /bin.

#include <filesystem>

#include "contract/fixture.h"
#include "contract/wait.h"
#include "sim_mac.h"

namespace contract {

const char kStandInIdentifier[] = "com.dorvane.tesvar.contract-stand-in";

struct Fixture::Platform {
  testing_sim::SimMac mac;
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

std::string Fixture::BinFolder() const { return testing_sim::kBin; }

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
