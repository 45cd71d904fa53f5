// The two jobs where one folder has more than one spelling: the installed
// Tesvar running under another spelling of its folder, and a home on
// another volume than the app, driven through the built bundles. The
// spellings are mounts made in this test's own mount namespace, which the
// tool run from it shares and nothing else sees.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "answers.h"
#include "mounts.h"
#include "sim_mac.h"

namespace {

using testing_sim::ConfirmUninstall;
using testing_sim::kConfirmRepair;
using testing_sim::kDone;
using testing_sim::kMenuUninstall;
using testing_sim::PrivateMounts;
using testing_sim::SimMac;
using testing_sim::ToolRun;

constexpr char kDataSpelling[] = "/System/Volumes/Data/Applications/Tesvar.app";

class IdentityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mac_.InstallTesvar();
    mac_.WriteResetTool("exit 0");
  }
  std::vector<pid_t> Requested(const ToolRun& run) const {
    std::vector<pid_t> pids;
    for (const auto& event : run.Of("app-terminate"))
      pids.push_back(event["pid"]);
    return pids;
  }

  SimMac mac_;
  PrivateMounts mounts_;  // Ends before the Mac's folder goes.
};

// The installed app, checked in under the data volume's spelling of its
// folder, is asked to quit; while it runs, nothing is reset or moved.
TEST_F(IdentityTest, NothingIsResetOrMovedWhileTheAppRunsUnderAnotherSpelling) {
  if (!mounts_.unavailable().empty()) GTEST_SKIP() << mounts_.unavailable();
  ASSERT_TRUE(mounts_.Bind(mac_.Host("/Applications"),
                           mac_.Host("/System/Volumes/Data/Applications")));
  // Each job waits out the quit deadline: in the compressed clock, half a
  // second.
  mac_.CompressClock();
  const pid_t app = mac_.StartApp(kDataSpelling, "ignore");
  struct Job {
    const char* name;
    std::vector<std::string> answers;
    bool uninstall;
    std::vector<std::string> titles;
  } jobs[] = {
      {"repair",
       {kConfirmRepair, kDone},
       false,
       {"Repair Tesvar keyboard access?", "Quit Tesvar first"}},
      {"uninstall",
       {kMenuUninstall, ConfirmUninstall(0), kDone},
       true,
       {"Tesvar maintenance", "Uninstall Tesvar?", "Quit Tesvar first"}},
  };
  for (const Job& job : jobs) {
    mac_.SetAnswers(job.answers);
    const ToolRun run =
        job.uninstall ? mac_.RunUninstaller() : mac_.RunRepair();
    EXPECT_EQ(run.AlertTitles(), job.titles) << job.name;
    EXPECT_EQ(Requested(run), std::vector<pid_t>{app}) << job.name;
    EXPECT_TRUE(run.Of("trash").empty()) << job.name;
    EXPECT_TRUE(mac_.ResetToolCalls().empty()) << job.name;
    EXPECT_TRUE(mac_.Exists(std::string(AppPath) + "/Contents/Info.plist"));
    EXPECT_TRUE(SimMac::IsAlive(app)) << job.name;
  }
}

TEST_F(IdentityTest, AHomeOnAnotherVolumeGetsTheAppMovedToItsVolumesBin) {
  if (!mounts_.unavailable().empty()) GTEST_SKIP() << mounts_.unavailable();
  mac_.MakeDirectory("/Volumes/Home/tester");
  ASSERT_TRUE(mounts_.Bind(mac_.Host("/Volumes/Home/tester"),
                           mac_.Host("/Users/tester")));
  const pid_t app = mac_.StartApp(AppPath);
  mac_.SetAnswers({kMenuUninstall, ConfirmUninstall(0), kDone});
  const ToolRun run = mac_.RunUninstaller();
  EXPECT_EQ(run.AlertTitles(),
            (std::vector<std::string>{"Tesvar maintenance", "Uninstall Tesvar?",
                                      "Tesvar removed"}));
  const std::string bin = "/.Trashes/" + std::to_string(geteuid());
  ASSERT_EQ(run.Of("trash").size(), 1u);
  EXPECT_EQ(run.Of("trash")[0]["to"], bin + "/Tesvar.app");
  EXPECT_FALSE(mac_.Exists(AppPath));
  EXPECT_TRUE(mac_.Exists(bin + "/Tesvar.app/Contents/Info.plist"));
  EXPECT_FALSE(mac_.Exists("/Users/tester/.Trash/Tesvar.app"));
  EXPECT_EQ(mac_.ResetToolCalls().size(), 2u);
  EXPECT_TRUE(SimMac::Ends(app));
}

}  // namespace
