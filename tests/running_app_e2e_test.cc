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

}  // namespace
