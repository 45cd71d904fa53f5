// Running applications and opening one: the stand-in app opened through
// the workspace is found by its identifier with its bundle location, asked
// to quit, and seen to have quit; one that declines stays running. This is
// what the quit step relies on. Opening an app that runs starts no second
// one, as the repair's "Open Tesvar" relies on.

#include <gtest/gtest.h>

#include "contract/fixture.h"
#include "contract/wait.h"
#include "platform/file_manager.h"
#include "platform/running_application.h"
#include "platform/url.h"
#include "platform/workspace.h"

namespace contract {
namespace {

using platform::RunningApplicationRef;

// Seconds that opening an app may take on a busy machine.
constexpr double kLaunchTimeout = 20.0;

std::string ResolvedBundleOf(const RunningApplicationRef& app) {
  return platform::Path(
      platform::URLByResolvingSymlinksInPath(platform::BundleURL(app)));
}

// The running instances of the stand-in from |bundle|.
std::vector<RunningApplicationRef> InstancesOf(const std::string& bundle) {
  std::vector<RunningApplicationRef> found;
  const auto apps =
      platform::RunningApplicationsWithBundleIdentifier(kStandInIdentifier);
  for (const RunningApplicationRef& app : apps.value_or(decltype(found){}))
    if (ResolvedBundleOf(app) == bundle) found.push_back(app);
  return found;
}

// The running instance of the stand-in from |bundle|, waited for.
RunningApplicationRef AwaitInstance(const std::string& bundle) {
  RunningApplicationRef found;
  RunLoopUntil(
      [&] {
        const auto apps = platform::RunningApplicationsWithBundleIdentifier(
            kStandInIdentifier);
        if (!apps) return false;
        for (const RunningApplicationRef& app : *apps)
          if (ResolvedBundleOf(app) == bundle) found = app;
        return found != nullptr;
      },
      kLaunchTimeout);
  return found;
}

RunningApplicationRef OpenStandIn(const Fixture& fixture,
                                  const std::string& bundle, bool refuses) {
  fixture.InstallStandIn(bundle, refuses);
  platform::OpenApplicationAtURL(platform::FileURLWithPath(bundle),
                                 platform::DefaultOpenConfiguration());
  if (!fixture.AwaitStandInReady(bundle, kLaunchTimeout)) return nullptr;
  return AwaitInstance(bundle);
}

TEST(ContractRunningApplication, OnlyInstancesWithTheIdentifierAreListed) {
  Fixture fixture;
  const std::string bundle = fixture.At("Listed.app");
  ASSERT_NE(OpenStandIn(fixture, bundle, false), nullptr)
      << "the opened stand-in was never seen running";
  const auto apps = platform::RunningApplicationsWithBundleIdentifier(
      "com.dorvane.tesvar.contract-nothing-runs-under-this");
  ASSERT_TRUE(apps.has_value());
  EXPECT_TRUE(apps->empty());
}

TEST(ContractRunningApplication, OpenedAppIsFoundAskedToQuitAndSeenGone) {
  Fixture fixture;
  const std::string bundle = fixture.At("Stand-in.app");
  const RunningApplicationRef app = OpenStandIn(fixture, bundle, false);
  ASSERT_NE(app, nullptr) << "the opened stand-in was never seen running";
  EXPECT_FALSE(platform::IsTerminated(app));
  platform::Terminate(app);
  ASSERT_TRUE(
      RunLoopUntil([&app] { return platform::IsTerminated(app); }, 10.0));
  EXPECT_TRUE(InstancesOf(bundle).empty());
  // Gone, it is no longer taken for running: opened again, it starts.
  platform::OpenApplicationAtURL(platform::FileURLWithPath(bundle),
                                 platform::DefaultOpenConfiguration());
  const RunningApplicationRef again = AwaitInstance(bundle);
  ASSERT_NE(again, nullptr) << "opened again, the stand-in never started";
  EXPECT_FALSE(platform::IsTerminated(again));
}

TEST(ContractRunningApplication, AppIsListedFromItsLaunchOn) {
  // LaunchServices knows an app it opens from the launch on, before the app
  // has finished launching (NSRunningApplication's finishedLaunching), so
  // that the quit step sees an instance that is still starting.
  Fixture fixture;
  const std::string bundle = fixture.At("Starting.app");
  fixture.InstallStandIn(bundle, false);
  fixture.HoldStandIn(bundle);
  platform::OpenApplicationAtURL(platform::FileURLWithPath(bundle),
                                 platform::DefaultOpenConfiguration());
  const RunningApplicationRef app = AwaitInstance(bundle);
  const bool ready_meanwhile = fixture.AwaitStandInReady(bundle, 0);
  fixture.ReleaseStandIn(bundle);
  ASSERT_NE(app, nullptr) << "the stand-in was not listed while starting";
  EXPECT_FALSE(ready_meanwhile) << "the stand-in did not hold off";
  EXPECT_FALSE(platform::IsTerminated(app));
  EXPECT_TRUE(fixture.AwaitStandInReady(bundle, kLaunchTimeout));
}

TEST(ContractRunningApplication, AppThatDeclinesToQuitStaysRunning) {
  Fixture fixture;
  const std::string bundle = fixture.At("Stubborn.app");
  const RunningApplicationRef app = OpenStandIn(fixture, bundle, true);
  ASSERT_NE(app, nullptr) << "the opened stand-in was never seen running";
  EXPECT_EQ(fixture.QuitRequestsDeclined(bundle), 0);
  platform::Terminate(app);
  EXPECT_FALSE(
      RunLoopUntil([&app] { return platform::IsTerminated(app); }, 2.0));
  // Asked once, never forced: one request reached it, and it still runs,
  // found again at the same place. The fixture ends it. (Two requests sent
  // at once may reach it as one: a signal that is already pending is not
  // queued again.)
  EXPECT_TRUE(RunLoopUntil(
      [&] { return fixture.QuitRequestsDeclined(bundle) > 0; }, 10.0));
  EXPECT_EQ(fixture.QuitRequestsDeclined(bundle), 1);
  EXPECT_NE(AwaitInstance(bundle), nullptr);
}

TEST(ContractRunningApplication, OpeningAnAppThatRunsStartsNoSecondOne) {
  // The default open configuration creates no new instance of an app that
  // runs; LaunchServices knows the app from its launch on, so not even an
  // open made before it has finished starting makes another.
  Fixture fixture;
  const std::string bundle = fixture.At("Once.app");
  fixture.InstallStandIn(bundle, false);
  const platform::URLRef url = platform::FileURLWithPath(bundle);
  platform::OpenApplicationAtURL(url, platform::DefaultOpenConfiguration());
  platform::OpenApplicationAtURL(url, platform::DefaultOpenConfiguration());
  ASSERT_TRUE(fixture.AwaitStandInReady(bundle, kLaunchTimeout));
  ASSERT_NE(AwaitInstance(bundle), nullptr);
  platform::OpenApplicationAtURL(url, platform::DefaultOpenConfiguration());
  // Time for a second instance to check in, had one started.
  RunLoopUntil([] { return false; }, 1.0);
  EXPECT_EQ(InstancesOf(bundle).size(), 1u);
}

TEST(ContractRunningApplication, AppStartedElsewhereIsOneThatRuns) {
  // An app that another program started, and that LaunchServices knows
  // once it has made its application object, is the one opening it brings
  // to the front; asked to quit, it is seen gone.
  Fixture fixture;
  const std::string bundle = fixture.At("Elsewhere.app");
  fixture.InstallStandIn(bundle, false);
  ASSERT_TRUE(fixture.StartStandInElsewhere(bundle, kLaunchTimeout));
  const RunningApplicationRef app = AwaitInstance(bundle);
  ASSERT_NE(app, nullptr) << "the started stand-in was never seen running";
  platform::OpenApplicationAtURL(platform::FileURLWithPath(bundle),
                                 platform::DefaultOpenConfiguration());
  // Time for a second instance to check in, had one started.
  RunLoopUntil([] { return false; }, 1.0);
  EXPECT_EQ(InstancesOf(bundle).size(), 1u);
  platform::Terminate(app);
  EXPECT_TRUE(
      RunLoopUntil([&app] { return platform::IsTerminated(app); }, 10.0));
}

TEST(ContractRunningApplication, AppInTheBinIsNotStarted) {
  // LaunchServices runs no app from a Bin (kLSAppInTrashErr, -10660, "The
  // app cannot be run when inside a Trash folder"), and the Bin is private.
  // Contract tests run one at a time on a Mac, so any instance with the
  // stand-in's identifier beyond those listed before the open would be one
  // it started, whatever location it gives.
  Fixture fixture;
  const std::string bundle = fixture.At("Tesvar Contract Binned.app");
  fixture.InstallStandIn(bundle, false);
  platform::URLRef binned;
  ASSERT_TRUE(
      platform::TrashItemAtURL(platform::FileURLWithPath(bundle), &binned));
  ASSERT_NE(binned, nullptr);
  fixture.RemoveAtEnd(platform::Path(binned));
  const auto before =
      platform::RunningApplicationsWithBundleIdentifier(kStandInIdentifier);
  ASSERT_TRUE(before.has_value());
  platform::OpenApplicationAtURL(binned, platform::DefaultOpenConfiguration());
  const auto another_runs = [count = before->size()] {
    const auto apps =
        platform::RunningApplicationsWithBundleIdentifier(kStandInIdentifier);
    return !apps || apps->size() > count;
  };
  EXPECT_FALSE(RunLoopUntil(another_runs, 3.0));
}

}  // namespace
}  // namespace contract
