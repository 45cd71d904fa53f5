// The tool's dialogs answered at a terminal as a person would, on a
// pseudo-terminal: keys typed too early, Escape, Ctrl-Z, and the terminal's
// own settings afterwards.

#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <fstream>
#include <string>
#include <vector>

#include "pty.h"
#include "sim_mac.h"

namespace testing_sim {
namespace {

// A simulated Mac with Tesvar installed and a pseudo-terminal to run the
// tool on. Whatever a test found, the tool is stopped before the terminal
// goes, which waits for it.
struct ToolOnTerminal {
  ToolOnTerminal() {
    mac.InstallTesvar();
    mac.WriteResetTool("exit 0");
  }
  ~ToolOnTerminal() { StopDescendants(); }

  // Starts the tool from |bundle|, its dialogs drawn on the terminal.
  void Start(const std::string& bundle) {
    pty.Start({ExecutableOf(bundle)},
              {"TESVAR_SIM_ROOT=" + mac.root(),
               "TESVAR_SIM_ANSWERS=", "TESVAR_SIM_EVENTS=" + mac.EventsPath(),
               std::string("HOME=") + kHome});
  }

  // What the tool has done so far, by its events.
  ToolRun Done() const {
    ToolRun run;
    run.events = mac.Events();
    return run;
  }

  SimMac mac;
  Pty pty;
};

// The results of the dialogs shown, in order.
std::vector<long> Results(const ToolRun& run) {
  std::vector<long> results;
  for (const Json& alert : run.Of("alert"))
    results.push_back(alert.value("result", 0L));
  return results;
}

TEST(TerminalDialogs, AnswersTypedAheadAtTheMenuDoNotConfirmTheRepair) {
  ToolOnTerminal tool;
  tool.Start(UninstallerBundle());
  // The menu is drawn (its title's bold first); "2" twice in one go picks
  // the repair and would press "Reset Tesvar permissions" on the next
  // dialog before anyone could read it.
  ASSERT_TRUE(tool.pty.WaitFor("\033[1mTesvar maintenance"))
      << tool.pty.Screen();
  tool.pty.Type("2\n2\n");
  ASSERT_TRUE(tool.pty.WaitFor("\033[1mRepair Tesvar keyboard access?"))
      << tool.pty.Screen();
  tool.pty.Type("1\n");  // Cancel, typed once the question is up.
  EXPECT_EQ(tool.pty.Finish(), 0) << tool.pty.Screen();
  const ToolRun run = tool.Done();
  EXPECT_EQ(run.AlertTitles(),
            (std::vector<std::string>{"Tesvar maintenance",
                                      "Repair Tesvar keyboard access?"}));
  EXPECT_EQ(Results(run), (std::vector<long>{1001, 1000}));
  EXPECT_EQ(tool.mac.ResetToolCalls(), std::vector<std::string>{});
}

// The tool, the one process below the terminal window's shell.
pid_t TheTool(const Pty& pty) {
  std::vector<pid_t> running = LiveDescendants();
  std::erase(running, pty.leader());
  EXPECT_EQ(running.size(), 1u);
  return running.empty() ? -1 : running[0];
}

// Whether process |pid| is stopped, by the state in /proc/PID/stat.
bool IsStopped(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t name_end = line.rfind(')');
  return name_end != std::string::npos && name_end + 2 < line.size() &&
         line[name_end + 2] == 'T';
}

TEST(TerminalDialogs, TheTerminalIsLeftAsItWasHoweverTheDialogEnds) {
  // How the confirmation ends: keys typed (after |first|, once the dialog
  // said which keys it takes, when given), Ctrl-Z then SIGCONT, or a
  // signal sent to the tool.
  const struct Case {
    const char* what;
    const char* keys;
    const char* then;
    int signal;
    int status;
  } cases[] = {
      // Escape presses nothing where "Cancel" is the first button.
      {"Escape", "\x1b\n", "1\n", 0, 0},
      {"Ctrl-Z", "\x1a", "1\n", 0, 0},
      {"Ctrl-C", "\x03", "", 0, 128 + SIGINT},
      {"SIGTERM", "", "", SIGTERM, 128 + SIGTERM},
      {"SIGHUP", "", "", SIGHUP, 128 + SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToolOnTerminal tool;
    const std::string modes = TerminalModes(tool.pty.terminal());
    tool.Start(RepairBundle());
    ASSERT_TRUE(tool.pty.WaitFor("\033[1mRepair Tesvar keyboard access?"))
        << tool.pty.Screen();
    ASSERT_TRUE(tool.pty.WaitFor("presses 1): ")) << tool.pty.Screen();
    const pid_t pid = TheTool(tool.pty);
    tool.pty.Type(c.keys);
    if (c.signal != 0) {
      EXPECT_EQ(kill(pid, c.signal), 0);
    }
    if (std::string(c.keys) == "\x1a") {
      // Stopped at the dialog, the terminal is as it was for the shell.
      ASSERT_TRUE(WaitUntil([pid] { return IsStopped(pid); }));
      EXPECT_EQ(TerminalModes(tool.pty.terminal()), modes);
      EXPECT_EQ(kill(pid, SIGCONT), 0);
      tool.pty.Type(c.then);
    } else if (*c.then != '\0') {
      ASSERT_TRUE(tool.pty.WaitFor("Escape presses nothing here: type 1"))
          << tool.pty.Screen();
      tool.pty.Type(c.then);
    }
    EXPECT_EQ(tool.pty.Finish(), c.status) << tool.pty.Screen();
    EXPECT_EQ(TerminalModes(tool.pty.terminal()), modes);
    EXPECT_EQ(Results(tool.Done()),
              c.status == 0 ? std::vector<long>{1000} : std::vector<long>{});
    EXPECT_EQ(tool.mac.ResetToolCalls(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace testing_sim
