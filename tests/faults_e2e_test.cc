// Faults injected around the jobs: nothing may be lost, and nothing may hang
// past its bounds.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>

#include "guards/quit_installed_app.h"
#include "platform/running_application.h"
#include "sim_mac.h"

namespace {

namespace fs = std::filesystem;
using testing_sim::kBin;
using testing_sim::SimMac;
using testing_sim::ToolRun;

const char kApp[] = "/Applications/Tesvar.app";

TEST(Faults, BinOnAnotherFileSystemFailsCleanly) {
  struct stat shm, tmp;
  SimMac mac;
  if (stat("/dev/shm", &shm) != 0 || stat(mac.root().c_str(), &tmp) != 0 ||
      shm.st_dev == tmp.st_dev) {
    GTEST_SKIP() << "no second file system at /dev/shm";
  }
  const std::string elsewhere =
      "/dev/shm/tesvar-bin-" + fs::path(mac.root()).filename().string();
  fs::create_directories(elsewhere);
  mac.Link(elsewhere, kBin);
  mac.InstallTesvar();
  mac.WriteFile(std::string(kApp) + "/Contents/Resources/Converter.dat",
                "data");
  mac.WriteResetTool("exit 0");
  mac.SetAnswers({R"({"press": "Uninstall Tesvar"})",
                  R"({"press": "Uninstall Tesvar"})", R"({"press": "Done"})"});
  const ToolRun run = mac.RunUninstaller();
  EXPECT_EQ(run.LastAlertTitle(), "Tesvar was not removed");
  EXPECT_EQ(
      mac.ReadFile(std::string(kApp) + "/Contents/Resources/Converter.dat"),
      "data");
  EXPECT_TRUE(fs::is_empty(elsewhere));
  fs::remove_all(elsewhere);
}

TEST(Faults, GrandchildOfTheResetToolHoldsNothingUp) {
  SimMac mac;
  mac.InstallTesvar();
  // Each run leaves a background process behind and exits at once.
  mac.WriteResetTool("sleep 3 & exit 0");
  mac.SetAnswers(
      {R"({"press": "Reset Tesvar permissions"})", R"({"press": "Done"})"});
  const ToolRun run = mac.RunRepair();
  EXPECT_EQ(run.LastAlertTitle(), "Old Tesvar approvals were reset");
  EXPECT_LT(run.seconds, 1.5);
}

TEST(Faults, LauncherThatIgnoresSignalsChangesNothingForTheChildren) {
  SimMac mac;
  mac.InstallTesvar();
  // The reset tool confirms only when it starts with none of the standard
  // signals ignored or blocked, so that its one termination request would
  // reach it. (The C library keeps two internal real-time signals of its own
  // ignored; they are above 31 and not looked at.)
  // Signal n is bit n - 1 of each mask: 1 to 31 are the low 31 bits.
  mac.WriteResetTool(
      "exec awk '/^Sig(Ign|Blk):/ { low = substr($2, 9); "
      "if (substr(low, 2) != \"0000000\" || substr(low, 1, 1) !~ /[08]/) "
      "bad = 1 } END { exit bad }' /proc/self/status");
  mac.SetAnswers(
      {R"({"press": "Reset Tesvar permissions"})", R"({"press": "Done"})"});
  // The tool itself starts with SIGTERM and SIGCHLD ignored and SIGTERM
  // blocked. Ignoring SIGCHLD would let the kernel discard exit statuses.
  const ToolRun run = mac.Run(
      "/usr/bin/perl",
      {"-MPOSIX", "-e",
       "sigprocmask(SIG_BLOCK, POSIX::SigSet->new(SIGTERM)); "
       "$SIG{CHLD} = 'IGNORE'; $SIG{TERM} = 'IGNORE'; exec { $ARGV[0] } @ARGV",
       testing_sim::ExecutableOf(testing_sim::RepairBundle())});
  EXPECT_EQ(run.AlertTitles(),
            (std::vector<std::string>{"Repair Tesvar keyboard access?",
                                      "Old Tesvar approvals were reset"}));
  EXPECT_EQ(mac.ResetToolCalls().size(), 2u);
}

TEST(Faults, AppGoneBetweenTheScanAndTheRequestIsNotSignalled) {
  SimMac mac;
  mac.InstallTesvar();
  mac.UseInThisProcess();
  const pid_t app = mac.StartApp(kApp);
  // Other tests' stand-ins may be running too, under other roots.
  platform::RunningApplicationRef found;
  const auto instances =
      platform::RunningApplicationsWithBundleIdentifier("com.dorvane.tesvar");
  ASSERT_TRUE(instances.has_value());
  for (const auto& instance : *instances) {
    if (platform::Path(platform::BundleURL(instance)) == kApp) found = instance;
  }
  ASSERT_NE(found, nullptr);
  EXPECT_FALSE(platform::IsTerminated(found));
  // It dies and is reaped, so its id is free for another process.
  kill(app, SIGKILL);
  waitpid(app, nullptr, 0);
  EXPECT_TRUE(platform::IsTerminated(found));
  platform::Terminate(found);  // Reaches nobody, whoever has the id now.
  EXPECT_TRUE(platform::IsTerminated(found));
}

TEST(Faults, AppsExitingOnTheirOwnDuringTheQuitStepNeverFailIt) {
  SimMac mac;
  mac.InstallTesvar();
  mac.SetAnswers({R"({"press": "Done"})"});
  mac.UseInThisProcess();
  // Instances that exit by themselves a few milliseconds apart race the scan,
  // the request and the wait.
  for (int round = 0; round < 10; ++round) {
    for (int i = 0; i < 3; ++i)
      mac.StartApp(kApp, "exit=0.00" + std::to_string(round % 10));
    EXPECT_TRUE(QuitInstalledApp()) << round;
  }
  for (const auto& event : mac.Events()) EXPECT_NE(event["event"], "alert");
}

}  // namespace
