// The tool's dialogs answered at a terminal as a person would, on a
// pseudo-terminal: keys typed too early, Escape, and the terminal's own
// settings afterwards.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pty.h"
#include "sim_mac.h"

namespace testing_sim {
namespace {

// Starts the tool from |bundle| on |pty| against |mac|, its dialogs drawn
// on the terminal.
void StartOnTerminal(Pty& pty, const SimMac& mac, const std::string& bundle) {
  pty.Start({ExecutableOf(bundle)},
            {"TESVAR_SIM_ROOT=" + mac.root(),
             "TESVAR_SIM_ANSWERS=", "TESVAR_SIM_EVENTS=" + mac.EventsPath(),
             std::string("HOME=") + kHome});
}

std::vector<long> Results(const std::vector<Json>& alerts) {
  std::vector<long> results;
  for (const Json& alert : alerts) results.push_back(alert.value("result", 0L));
  return results;
}

TEST(TerminalDialogs, AnswersTypedAheadAtTheMenuDoNotConfirmTheRepair) {
  SimMac mac;
  mac.InstallTesvar();
  mac.WriteResetTool("exit 0");
  Pty pty;
  StartOnTerminal(pty, mac, UninstallerBundle());
  // The menu is drawn (its title's bold first); "2" twice in one go picks
  // the repair and would press "Reset Tesvar permissions" on the next
  // dialog before anyone could read it.
  ASSERT_TRUE(pty.WaitFor("\033[1mTesvar maintenance")) << pty.Screen();
  pty.Type("2\n2\n");
  ASSERT_TRUE(pty.WaitFor("\033[1mRepair Tesvar keyboard access?"))
      << pty.Screen();
  pty.Type("1\n");  // Cancel, typed once the question is up.
  EXPECT_EQ(pty.Finish(), 0) << pty.Screen();
  ToolRun run;
  run.events = mac.Events();
  EXPECT_EQ(run.AlertTitles(),
            (std::vector<std::string>{"Tesvar maintenance",
                                      "Repair Tesvar keyboard access?"}));
  EXPECT_EQ(Results(run.Of("alert")), (std::vector<long>{1001, 1000}));
  EXPECT_EQ(mac.ResetToolCalls(), std::vector<std::string>{});
}

}  // namespace
}  // namespace testing_sim
