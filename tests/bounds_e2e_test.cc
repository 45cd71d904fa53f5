// The tool's two bounded waits, end to end, in the simulated Mac's clock run
// twenty times as fast: Tesvar is given 10 s to quit, and each reset 15 s.
// The figures are written out here, never read from the constants that set
// them, so that a change of either fails a test; the stand-ins' own delays
// pass in the same clock, so that a Tesvar that quits 8 s after the request
// does so 8 s into the tool's wait.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "answers.h"
#include "sim_mac.h"

namespace {

using testing_sim::kConfirmRepair;
using testing_sim::kDone;
using testing_sim::SimMac;
using testing_sim::ToolRun;
using testing_sim::WaitCommand;

constexpr char kConfirmation[] = "Repair Tesvar keyboard access?";
constexpr char kReset[] = "Old Tesvar approvals were reset";
constexpr char kAnotherStep[] = "Permission repair needs another step";
constexpr char kQuitFirst[] = "Quit Tesvar first";

// What a run may take beyond its waits, in the tool's clock: starting, the
// dialogs and the resets' processes, whose real time counts twenty-fold. The
// slowest run that waits for nothing took 0.12 s under load, 2.4 s here.
constexpr double kLatitude = 6.0;

struct Case {
  const char* name;
  const char* tesvar;  // The stand-in's mode, or null: Tesvar does not run.
  std::string reset_tool;
  std::vector<std::string> dialogs;
  std::size_t resets;     // Runs of the reset tool.
  std::size_t abandoned;  // Of those, asked to terminate at their deadline.
  double at_least;        // The run's length, in the tool's clock.
  double less_than;
};

TEST(Bounds, WaitsLastTheirFiguresInTheToolsClock) {
  const Case cases[] = {
      {"Tesvar quits 8 s after the request: closed",
       "slow=8",
       "exit 0",
       {kConfirmation, kReset},
       2,
       0,
       8.0,
       10.0 + kLatitude},
      {"Tesvar never quits: told after 10 s",
       "ignore",
       "exit 0",
       {kConfirmation, kQuitFirst},
       0,
       0,
       10.0,
       10.0 + kLatitude},
      {"each reset takes 12 s and exits 0: confirmed",
       nullptr,
       WaitCommand(12, 0),
       {kConfirmation, kReset},
       2,
       0,
       2 * 12.0,
       2 * 15.0},
      {"no reset ever ends: each abandoned after 15 s",
       nullptr,
       "exec sleep 60",
       {kConfirmation, kAnotherStep},
       2,
       2,
       2 * 15.0,
       2 * 15.0 + kLatitude},
  };
  for (const Case& c : cases) {
    SimMac mac;
    mac.CompressClock();
    mac.InstallTesvar();
    mac.WriteResetTool(c.reset_tool);
    const pid_t app = c.tesvar ? mac.StartApp(AppPath, c.tesvar) : 0;
    mac.SetAnswers({kConfirmRepair, kDone});
    const ToolRun run = mac.RunRepair();
    EXPECT_EQ(run.AlertTitles(), c.dialogs) << c.name;
    EXPECT_EQ(mac.ResetToolCalls().size(), c.resets) << c.name;
    EXPECT_EQ(run.Of("task-terminate").size(), c.abandoned) << c.name;
    EXPECT_GE(run.seconds, c.at_least) << c.name;
    EXPECT_LT(run.seconds, c.less_than) << c.name;
    // The compressed clock did compress: real time is a twentieth.
    EXPECT_LT(run.host_seconds, run.seconds / 10) << c.name;
    if (app) {
      // Asked once; the one that quits has, the other runs on.
      EXPECT_EQ(run.Of("app-terminate").size(), 1u) << c.name;
      EXPECT_EQ(SimMac::IsAlive(app), std::string(c.tesvar) == "ignore")
          << c.name;
    }
  }
}

}  // namespace
