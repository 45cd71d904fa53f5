// One folder, one identity, however a path to it is spelt: the device and
// inode of a path looked up with links followed or refused, and of a folder
// held open, wherever it has gone. The quit step tells the installed app
// from a copy by them, and the check of what reached the Bin compares the
// folders above the two Bins by them.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "contract/fixture.h"
#include "contract/wait.h"
#include "guards/quit_installed_app.h"
#include "platform/file_manager.h"
#include "platform/folder.h"
#include "platform/running_application.h"
#include "platform/url.h"
#include "platform/workspace.h"

namespace contract {
namespace {

using platform::FileIdentity;
using platform::IdentityAtPath;
using platform::Links;

// Seconds that opening an app may take on a busy machine.
constexpr double kLaunchTimeout = 20.0;

std::optional<FileIdentity> HeldIdentity(const std::string& path) {
  return platform::IdentityOfFolder(
      platform::OpenFolder(platform::FileURLWithPath(path)));
}

TEST(ContractIdentity, OneFolderHasOneIdentityUnderEverySpelling) {
  Fixture fixture;
  const std::string folder = fixture.At("Folder");
  fixture.MakeFolder(folder);
  fixture.MakeFolder(fixture.At("Other"));
  fixture.MakeLink(folder, fixture.At("Link"));
  fixture.MakeLink(fixture.folder(), fixture.At("Above"));
  const std::optional<FileIdentity> identity =
      IdentityAtPath(folder, Links::kFollow);
  ASSERT_TRUE(identity.has_value());
  EXPECT_EQ(IdentityAtPath(folder, Links::kRefuse), identity);
  EXPECT_EQ(HeldIdentity(folder), identity);
  EXPECT_NE(IdentityAtPath(fixture.At("Other"), Links::kFollow), identity);
  // Through links: the same folder when they are followed, nothing when a
  // link anywhere on the way is refused.
  for (const char* name : {"Link", "Above/Folder", "Above/Link"}) {
    EXPECT_EQ(IdentityAtPath(fixture.At(name), Links::kFollow), identity)
        << name;
    EXPECT_EQ(IdentityAtPath(fixture.At(name), Links::kRefuse), std::nullopt)
        << name;
  }
  EXPECT_EQ(IdentityAtPath(fixture.At("Missing"), Links::kFollow),
            std::nullopt);
  // /var, a link to /private/var on both platforms.
  const std::string private_folder = fixture.private_folder();
  ASSERT_TRUE(private_folder.starts_with("/private/var/"));
  const std::string var = private_folder.substr(8);
  EXPECT_EQ(IdentityAtPath(var, Links::kFollow),
            IdentityAtPath(private_folder, Links::kRefuse));
  EXPECT_EQ(IdentityAtPath(var, Links::kRefuse), std::nullopt);
}

TEST(ContractIdentity, AHeldFolderKeepsItsIdentityWhereverItGoes) {
  Fixture fixture;
  fixture.MakeFolder(fixture.At("Before"));
  const platform::FolderRef held =
      platform::OpenFolder(platform::FileURLWithPath(fixture.At("Before")));
  const std::optional<FileIdentity> identity = platform::IdentityOfFolder(held);
  ASSERT_TRUE(identity.has_value());
  fixture.Move(fixture.At("Before"), fixture.At("After"));
  fixture.MakeFolder(fixture.At("Before"));  // Another in its place.
  EXPECT_EQ(platform::IdentityOfFolder(held), identity);
  EXPECT_EQ(IdentityAtPath(fixture.At("After"), Links::kFollow), identity);
  EXPECT_NE(IdentityAtPath(fixture.At("Before"), Links::kFollow), identity);
  EXPECT_EQ(platform::IdentityOfFolder(nullptr), std::nullopt);
}

// The running stand-in whose launch folder, by the quit step's own test, is
// the folder at |bundle|, waited for; null when none shows up.
platform::RunningApplicationRef AwaitLaunchedFrom(const std::string& bundle) {
  const std::optional<FileIdentity> folder = HeldIdentity(bundle);
  platform::RunningApplicationRef found;
  if (!folder) return found;
  RunLoopUntil(
      [&] {
        const auto apps = platform::RunningApplicationsWithBundleIdentifier(
            kStandInIdentifier);
        for (const auto& app :
             apps.value_or(std::vector<platform::RunningApplicationRef>{}))
          if (!platform::IsTerminated(app) && LaunchFolderOf(app) == folder)
            found = app;
        return found != nullptr;
      },
      kLaunchTimeout);
  return found;
}

TEST(ContractIdentity, TheQuitStepFindsAnAppLaunchedFromItsFolder) {
  // Whatever spelling LaunchServices gives its bundle location (the path it
  // was opened at, the data volume's, the one on disk), the app opened at a
  // folder is found to be launched from that folder; one started through a
  // link to it too. Another copy is not.
  Fixture fixture;
  const std::string bundle = fixture.At("Installed.app");
  const std::string copy = fixture.At("Copy.app");
  fixture.InstallStandIn(bundle, false);
  fixture.InstallStandIn(copy, false);
  fixture.MakeLink(bundle, fixture.At("Shortcut.app"));
  platform::OpenApplicationAtURL(platform::FileURLWithPath(bundle),
                                 platform::DefaultOpenConfiguration());
  ASSERT_TRUE(fixture.AwaitStandInReady(bundle, kLaunchTimeout));
  const platform::RunningApplicationRef app = AwaitLaunchedFrom(bundle);
  ASSERT_NE(app, nullptr) << "the opened stand-in was not found launched "
                             "from its folder";
  EXPECT_NE(LaunchFolderOf(app), HeldIdentity(copy));
  platform::Terminate(app);
  EXPECT_TRUE(
      RunLoopUntil([&app] { return platform::IsTerminated(app); }, 10.0));

  ASSERT_TRUE(fixture.StartStandInElsewhere(fixture.At("Shortcut.app"),
                                            kLaunchTimeout));
  const platform::RunningApplicationRef linked = AwaitLaunchedFrom(bundle);
  ASSERT_NE(linked, nullptr) << "the stand-in started through a link was "
                                "not found launched from its folder";
  platform::Terminate(linked);
  EXPECT_TRUE(
      RunLoopUntil([&linked] { return platform::IsTerminated(linked); }, 10.0));
}

}  // namespace
}  // namespace contract
