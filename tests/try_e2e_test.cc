// The try-out command, driven on a pseudo-terminal as a person would:
// whatever the answers, scripts/try.sh ends with status 0 (130 after
// Ctrl-C, 129 when its terminal is closed), says what is true, wrapped to the
// terminal, and leaves no folder and no process behind.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "pty.h"
#include "sim_mac.h"

extern char** environ;

namespace testing_sim {
namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// |text| with every run of spaces and line breaks made one space: what was
// said, wherever its lines broke.
std::string Flat(const std::string& text) {
  std::istringstream in(text);
  std::string flat;
  for (std::string word; in >> word;) flat += (flat.empty() ? "" : " ") + word;
  return flat;
}

class TryOut : public ::testing::Test {
 protected:
  void SetUp() override {
    AdoptOrphans();
    tmp_ = MakeTempDir("tesvar-try");
  }
  void TearDown() override {
    StopDescendants();
    std::error_code ignored;
    fs::remove_all(tmp_, ignored);
  }

  // scripts/try.sh with |args| on |pty|, in a temporary folder of its own,
  // on the bundles of this build.
  // |tmpdir|, when given, in place of the temporary folder of its own.
  void Start(Pty& pty, const std::vector<std::string>& args = {},
             const std::string& tmpdir = "") const {
    std::vector<std::string> argv = {
        "/bin/bash", std::string(TESVAR_SOURCE_DIR) + "/scripts/try.sh"};
    argv.insert(argv.end(), args.begin(), args.end());
    pty.Start(argv, {"TMPDIR=" + (tmpdir.empty() ? tmp_ : tmpdir),
                     std::string("TESVAR_TRY_BUILD=") + TESVAR_BUILD_DIR});
  }

  // Answers each dialog with the next of |keys| once its prompt is up: the
  // ": " that ends it, after "Press a button: ... (Return alone presses
  // 1)", wherever its lines broke.
  static void Answer(Pty& pty, const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
      ASSERT_TRUE(pty.WaitFor("Press a button:")) << pty.Screen();
      ASSERT_TRUE(pty.WaitFor("1)")) << pty.Screen();
      ASSERT_TRUE(pty.WaitFor(": ")) << pty.Screen();
      pty.Type(key);
    }
  }

  // The try-out's folder is gone, and nothing it started still runs.
  // |leader| is the pseudo-terminal's session leader, which stands for the
  // terminal window's shell and is not the try-out's.
  void ExpectNothingLeft(pid_t leader = -1) const {
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(tmp_))
      left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{});
    std::vector<pid_t> running = LiveDescendants();
    std::erase(running, leader);
    EXPECT_EQ(running, std::vector<pid_t>{});
  }

  std::string tmp_;
};

TEST_F(TryOut, CancelOrReturnEndsWithZeroCtrlCWith130AndNothingIsLeft) {
  const std::string not_asked =
      "was not asked to quit by the tool; it runs on until this script "
      "stops it.";
  struct Case {
    std::vector<std::string> keys;
    std::string said;
    int status;
  } cases[] = {
      {{"1\n"}, not_asked, 0},
      {{"\n"}, not_asked, 0},  // Cancel.
      {{"\x03"}, "(Ctrl-C: the tool was stopped.)", 130},
      {{"\x04"}, not_asked, 0},  // Ctrl-D.
      {{"3\n", "1\n"}, not_asked, 0},
      {{"3\n", "\x03"}, "(Ctrl-C: the tool was stopped.)", 130},
  };
  for (const Case& c : cases) {
    Pty pty;
    Start(pty);
    Answer(pty, c.keys);
    EXPECT_EQ(pty.Finish(), c.status) << pty.Screen();
    const std::string screen = pty.Screen();
    EXPECT_TRUE(Has(Flat(screen), c.said)) << screen;
    EXPECT_TRUE(Has(screen, "Applications: Tesvar.app")) << screen;
    // Said as the Bin is said when it holds something.
    EXPECT_TRUE(Has(screen, "\nThe Bin (/Users/tester/.Trash): nothing\n"))
        << screen;
    EXPECT_TRUE(Has(screen, "What tccutil was asked:\n  nothing")) << screen;
    EXPECT_TRUE(
        Has(Flat(screen), "Every process of the simulated Mac was stopped"))
        << screen;
    EXPECT_FALSE(Has(screen, "Killed")) << screen;
    EXPECT_FALSE(Has(screen, "events.log")) << screen;  // Removed at the end.
    ExpectNothingLeft(pty.leader());
  }
}

// The terminal window closed while a dialog is up: the clean-up is done
// on a terminal that takes no more lines, and the status is 129, as for a
// hang-up, whatever the clean-up could not say.
TEST_F(TryOut, ClosingTheTerminalEndsWith129AndLeavesNothing) {
  const struct Case {
    const char* bundle;
    std::vector<std::string> keys;  // Answered before the terminal closes.
  } cases[] = {
      {"uninstaller", {}},
      // The tool has opened Tesvar again, which the clean-up must stop.
      {"repair", {"2\n", "1\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bundle);
    Pty pty;
    Start(pty, {c.bundle});
    Answer(pty, c.keys);
    ASSERT_TRUE(pty.WaitFor("Press a button:")) << pty.Screen();
    pty.Hangup();
    EXPECT_EQ(pty.Finish(), 129) << pty.Screen();
    ExpectNothingLeft(pty.leader());
  }
}

TEST_F(TryOut, UninstallSaysWhereTheAppWentAndThatNothingIsLeft) {
  Pty pty;
  Start(pty, {"uninstaller"});
  Answer(pty, {"3\n", "2\n", "\n"});
  EXPECT_EQ(pty.Finish(), 0) << pty.Screen();
  const std::string screen = pty.Screen();
  EXPECT_TRUE(Has(screen, "Applications: nothing\n")) << screen;
  EXPECT_TRUE(Has(screen, "/.Trash): Tesvar.app")) << screen;
  EXPECT_TRUE(Has(Flat(screen), "was asked to quit and did.")) << screen;
  EXPECT_TRUE(Has(screen, "tccutil reset Accessibility com.dorvane.tesvar"))
      << screen;
  ExpectNothingLeft(pty.leader());
}

TEST_F(TryOut, TesvarOpenedAgainByTheToolIsToldOfAndStopped) {
  Pty pty;
  Start(pty, {"repair"});
  Answer(pty, {"2\n", "1\n", "2\n", "3\n"});
  EXPECT_EQ(pty.Finish(), 0) << pty.Screen();
  const std::string screen = pty.Screen();
  EXPECT_TRUE(
      Has(Flat(screen), "started by this script) was asked to quit and did."))
      << screen;
  EXPECT_TRUE(Has(Flat(screen),
                  "The tool opened Tesvar again (once): still running as"))
      << screen;
  ExpectNothingLeft(pty.leader());
}

TEST_F(TryOut, StopsOnlyWhatItStartedWhateverItsFolderIsCalled) {
  // A temporary folder whose name holds a line break, the part before it
  // the root of someone else's simulated Mac, whose Tesvar runs, checked in
  // there and named there in its environment: split at the line break, the
  // try-out's own root would name it.
  SimMac other;
  other.InstallTesvar();
  const pid_t stranger = other.StartApp("/Applications/Tesvar.app");
  const std::string tmpdir = other.root() + "\nb";
  fs::create_directories(tmpdir);
  Pty pty;
  Start(pty, {}, tmpdir);
  Answer(pty, {"1\n"});
  EXPECT_EQ(pty.Finish(), 0) << pty.Screen();
  EXPECT_TRUE(
      Has(pty.Screen(), "Every process of the simulated Mac was stopped"))
      << pty.Screen();
  EXPECT_TRUE(SimMac::IsAlive(stranger));
  std::error_code ignored;
  EXPECT_TRUE(fs::is_empty(tmpdir, ignored)) << "left in " << tmpdir;
  fs::remove_all(tmpdir, ignored);
}

TEST_F(TryOut, RefusesAMisspeltArgumentAndSaysItNeedsATerminal) {
  // Whatever the argument holds, it is named, and nothing is built or
  // started.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"reapir"},
        {"repair", "now"},
        {""},
        {"c++ [x] *"},
        {"-h", "now"},
        {"--help", "repair"},
        {"uninstaller", "-h"}}) {
    Pty pty;
    Start(pty, args);
    EXPECT_EQ(pty.Finish(), 2) << pty.Screen();
    EXPECT_EQ(pty.Screen(), "scripts/try.sh: no such choice: '" + args.back() +
                                "'\nusage: scripts/try.sh "
                                "[uninstaller|repair|-h|--help]\n");
  }
  // In a session with no terminal at all, as from a job or CI.
  const std::string script = std::string(TESVAR_SOURCE_DIR) + "/scripts/try.sh";
  const std::string tmp = "TMPDIR=" + tmp_;
  std::vector<std::string> env = {tmp, "TESVAR_TRY_BUILD=/nonexistent"};
  for (char** e = environ; *e; ++e) env.push_back(*e);
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const char* argv[] = {"/bin/bash", script.c_str(), nullptr};
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, &attr,
                        const_cast<char**>(argv), envp.data()),
            0);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(err[1]);
  std::string said;
  char buffer[512];
  for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;)
    said.append(buffer, static_cast<std::size_t>(n));
  close(err[0]);
  int status;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_EQ(WEXITSTATUS(status), 2) << said;
  EXPECT_TRUE(Has(said, "scripts/try.sh needs a terminal")) << said;
  ExpectNothingLeft();
}

// The lines between "What the tool asked of the desktop:" and the cleanup's
// line; "(none)" when the screen has no such lines.
std::string DesktopLines(const std::string& screen) {
  const std::string head = "\nWhat the tool asked of the desktop:\n";
  const std::size_t begin = screen.find(head);
  const std::size_t end = screen.find("Every process of the simulated Mac");
  if (begin == std::string::npos || end == std::string::npos || end < begin)
    return "(none)";
  return screen.substr(begin + head.size(), end - begin - head.size());
}

// The process number in "Tesvar (process N, started by this script)".
std::string StandInPid(const std::string& screen) {
  const std::string head = "Tesvar (process ";
  const std::size_t begin = screen.find(head);
  if (begin == std::string::npos) return "(none)";
  const std::size_t end = screen.find(',', begin);
  return screen.substr(begin + head.size(), end - begin - head.size());
}

TEST_F(TryOut, DesktopRequestsAreSaidInPlainWordsOneLineEach) {
  Pty pty(200);
  Start(pty, {"repair"});
  Answer(pty, {"2\n", "1\n", "2\n", "3\n"});
  EXPECT_EQ(pty.Finish(), 0) << pty.Screen();
  const std::string screen = pty.Screen();
  EXPECT_EQ(DesktopLines(screen),
            "  activate (the tool came to the front, to show its dialogs)\n"
            "  app-terminate /Applications/Tesvar.app (process " +
                StandInPid(screen) +
                ")\n"
                "  launch /usr/bin/tccutil reset Accessibility "
                "com.dorvane.tesvar (started)\n"
                "  launch /usr/bin/tccutil reset ListenEvent "
                "com.dorvane.tesvar (started)\n"
                "  open-app /Applications/Tesvar.app (started)\n"
                "  open-url x-apple.systempreferences:com.apple.preference."
                "security?Privacy_Accessibility (the Accessibility pane)\n"
                "  open-url x-apple.systempreferences:com.apple.preference."
                "security?Privacy_ListenEvent (the Input Monitoring pane)\n")
      << screen;
  EXPECT_TRUE(Has(screen, "\nApplications: Tesvar.app\n")) << screen;
}

// A pane button's requests show no window on the simulated Mac: the
// terminal dialog says them in one line before it comes back, and nothing
// for a press that asked nothing of the desktop.
TEST_F(TryOut, APaneButtonSaysWhatItAskedOfTheDesktop) {
  Pty pty;
  Start(pty, {"repair"});
  Answer(pty, {"2\n", "1\n", "2\n", "3\n"});
  EXPECT_EQ(pty.Finish(), 0) << pty.Screen();
  const std::string flat = Flat(pty.Screen());
  const std::string accessibility =
      ": 1 (Asked of the desktop: open /Applications/Tesvar.app (started); "
      "open System Settings at Privacy_Accessibility.) \033[1mOld Tesvar";
  const std::string input_monitoring =
      ": 2 (Asked of the desktop: open System Settings at "
      "Privacy_ListenEvent.) \033[1mOld Tesvar";
  EXPECT_TRUE(Has(flat, accessibility)) << flat;
  EXPECT_TRUE(Has(flat, input_monitoring)) << flat;
  EXPECT_EQ(flat.find("(Asked of"), flat.find(accessibility) + 4) << flat;
}

TEST_F(TryOut, ASecondOpenIsSaidAsBringingTesvarToTheFront) {
  Pty pty(200);
  Start(pty, {"repair"});
  Answer(pty, {"2\n", "1\n", "1\n", "3\n"});
  EXPECT_EQ(pty.Finish(), 0) << pty.Screen();
  const std::string desktop = DesktopLines(pty.Screen());
  const std::string first = "  open-app /Applications/Tesvar.app (started)\n";
  const std::string second =
      "  open-app /Applications/Tesvar.app (it ran already: brought to the "
      "front)\n";
  const std::size_t opened = desktop.find(first);
  ASSERT_NE(opened, std::string::npos) << pty.Screen();
  EXPECT_NE(desktop.find(second, opened), std::string::npos) << pty.Screen();
}

TEST_F(TryOut, TheMoveToTheBinIsSaidWithWhereItWent) {
  Pty pty;
  Start(pty, {"uninstaller"});
  Answer(pty, {"3\n", "2\n", "\n"});
  EXPECT_EQ(pty.Finish(), 0) << pty.Screen();
  const std::string screen = pty.Screen();
  const std::string desktop = DesktopLines(screen);
  EXPECT_TRUE(Has(desktop, "\n  trash /Applications/Tesvar.app to /"))
      << screen;
  EXPECT_TRUE(Has(desktop, "/.Trash/Tesvar.app (moved)\n")) << screen;
  EXPECT_TRUE(Has(screen, "/.Trash): Tesvar.app\n")) << screen;
}

// The words of |text|, as split at spaces and line breaks.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// On a terminal 30 columns wide, everything the try-out says, from the
// first line to the last, fits: no line is wider than the terminal but one
// that holds a single word longer than a line, and no word is broken.
TEST_F(TryOut, EverythingSaidIsWrappedAtWholeWordsToTheTerminal) {
  const struct Case {
    const char* bundle;
    std::vector<std::string> keys;
    std::vector<std::string> words;  // Words that must come whole.
  } cases[] = {
      {"repair",
       {"2\n", "1\n", "2\n", "3\n"},
       {"com.dorvane.tesvar", "/Applications/Tesvar.app",
        "x-apple.systempreferences:com.apple.preference.security?Privacy_"
        "Accessibility",
        "simulated", "(started)", "removed."}},
      {"uninstaller",
       {"3\n", "2\n", "\n"},
       {"com.dorvane.tesvar", "/Users/tester/.Trash/Tesvar.app",
        "(/Users/tester/.Trash):", "(moved)", "removed."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bundle);
    Pty pty(30);
    Start(pty, {c.bundle});
    Answer(pty, c.keys);
    EXPECT_EQ(pty.Finish(), 0) << pty.Screen();
    std::string screen = pty.Screen();
    for (const char* bold : {"\033[1m", "\033[0m"}) {
      for (std::size_t at; (at = screen.find(bold)) != std::string::npos;)
        screen.erase(at, std::string(bold).size());
    }
    std::istringstream lines(screen);
    for (std::string line; std::getline(lines, line);) {
      if (line.size() > 30) {
        EXPECT_EQ(Words(line).size(), 1u) << "[" << line << "]";
      }
      EXPECT_FALSE(line.ends_with(" ") && line.find(": ") == std::string::npos)
          << "[" << line << "]";
    }
    const std::vector<std::string> said = Words(screen);
    for (const std::string& word : c.words) {
      EXPECT_NE(std::find(said.begin(), said.end(), word), said.end())
          << word << "\n"
          << screen;
    }
  }
}

TEST_F(TryOut, HelpSaysEveryChoiceAndRunsNothing) {
  for (const char* flag : {"-h", "--help"}) {
    SCOPED_TRACE(flag);
    Pty pty;
    Start(pty, {flag});
    EXPECT_EQ(pty.Finish(), 0) << pty.Screen();
    const std::string screen = pty.Screen();
    EXPECT_TRUE(screen.starts_with(
        "usage: scripts/try.sh [uninstaller|repair|-h|--help]\n"))
        << screen;
    for (const char* choice :
         {"\n  uninstaller ", "\n  repair ", "\n  -h, --help "})
      EXPECT_TRUE(Has(screen, choice)) << screen;
    EXPECT_FALSE(Has(screen, "simulated Mac is at")) << screen;
    EXPECT_EQ(fs::directory_iterator(tmp_), fs::directory_iterator());
  }
}

}  // namespace
}  // namespace testing_sim
