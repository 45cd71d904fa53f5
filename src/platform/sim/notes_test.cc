#include "platform/sim/notes.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/sim/io.h"
#include "platform/sim/reset_for_testing.h"
#include "pty.h"

namespace sim {
namespace {

// Dialogs answered at the terminal, as for a person trying the tool.
class TerminalNotes : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("TESVAR_SIM_ANSWERS");
    ResetSessionForTesting();
  }
  void TearDown() override { ResetSessionForTesting(); }

  // What was drawn on |pty| since the last call. A line written after it
  // marks its end: the terminal hands on what is drawn a moment later.
  static std::string Drawn(testing_sim::Pty& pty) {
    constexpr char kEnd[] = "[end]\n";
    Write(pty.terminal(), kEnd);
    EXPECT_TRUE(pty.WaitFor(kEnd));
    const std::string screen = pty.Screen();
    const std::size_t end = screen.rfind(kEnd);
    const std::size_t last =
        end == 0 ? std::string::npos : screen.rfind(kEnd, end - 1);
    const std::size_t start =
        last == std::string::npos ? 0 : last + sizeof kEnd - 1;
    return screen.substr(start, end - start);
  }
};

TEST_F(TerminalNotes, ShowsWhatWasAskedOfTheDesktopInOneLineOnce) {
  using Requests = std::vector<std::pair<std::string, std::string>>;
  const struct Case {
    Requests requests;
    int columns;
    std::string line;
  } cases[] = {
      {{{"opened", "Tesvar"}, {"opened", "the Accessibility pane"}},
       80,
       "(opened Tesvar and the Accessibility pane)\n"},
      {{{"opened", "Tesvar"},
        {"opened", "the Accessibility pane"},
        {"opened", "the Input Monitoring pane"}},
       100,
       "(opened Tesvar, the Accessibility pane and the Input Monitoring "
       "pane)\n"},
      // Each change of verb starts a new part, in the order asked.
      {{{"opened", "the Input Monitoring pane"},
        {"showed in Finder:", "/Applications/Tesvar.app"},
        {"opened", "Tesvar"}},
       100,
       "(opened the Input Monitoring pane; showed in Finder: "
       "/Applications/Tesvar.app; opened Tesvar)\n"},
      // Wrapped to the terminal, its continuation under the text.
      {{{"opened", "Tesvar"}, {"opened", "the Accessibility pane"}},
       40,
       "(opened Tesvar and the Accessibility\n pane)\n"},
  };
  for (const Case& c : cases) {
    for (const auto& [verb, object] : c.requests)
      NoteDesktopRequest(verb, object);
    testing_sim::Pty pty(c.columns);
    ShowNotes(pty.terminal());
    // Shown once: they are forgotten once shown.
    ShowNotes(pty.terminal());
    EXPECT_EQ(Drawn(pty), c.line);
  }
}

TEST_F(TerminalNotes, NeverWhenTheAnswersComeFromAFile) {
  setenv("TESVAR_SIM_ANSWERS", "/nonexistent/answers", 1);
  ResetSessionForTesting();
  NoteDesktopRequest("opened", "Tesvar");
  unsetenv("TESVAR_SIM_ANSWERS");
  ResetSessionForTesting();
  testing_sim::Pty pty(80);
  ShowNotes(pty.terminal());
  EXPECT_EQ(Drawn(pty), "");
  // A request noted now is shown.
  NoteDesktopRequest("opened", "Tesvar");
  ShowNotes(pty.terminal());
  EXPECT_EQ(Drawn(pty), "(opened Tesvar)\n");
}

}  // namespace
}  // namespace sim
