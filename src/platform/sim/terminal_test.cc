#include "platform/sim/terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sim/io.h"
#include "platform/sim/objects.h"
#include "pty.h"

namespace sim {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Columns on the terminal: escape sequences take none, a UTF-8 character
// one.
std::size_t Columns(const std::string& line) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\033') {
      i = line.find('m', i);
      if (i == std::string::npos) break;
    } else if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) {
      ++columns;
    }
  }
  return columns;
}

std::size_t IndentOf(const std::string& line) {
  return line.find_first_not_of(' ');
}

constexpr char kGuidance[] =
    "1. Open the installed Tesvar app once.\n2. In Accessibility (or Device "
    "Control), add /Applications/Tesvar.app and allow access.\n\nIf an old "
    "enabled entry is still visible, close and reopen System Settings.";

TEST(TerminalWrap, FitsTheWidthAndKeepsEveryWordWhole) {
  for (std::size_t width : {12u, 23u, 39u, 79u, 99u}) {
    const std::string wrapped = Wrapped(kGuidance, width, 2);
    EXPECT_EQ(Words(wrapped), Words(kGuidance)) << width;
    bool in_step = false;  // Below a numbered step, up to a blank line.
    for (const std::string& line : Lines(wrapped)) {
      EXPECT_FALSE(line.ends_with(" ")) << width << ": [" << line << "]";
      in_step =
          !line.empty() && (in_step || (line[2] >= '0' && line[2] <= '9'));
      if (line.empty()) continue;
      // A numbered step's further lines stand under its text.
      const bool starts_step = line[2] >= '0' && line[2] <= '9';
      EXPECT_EQ(IndentOf(line), in_step && !starts_step ? 5u : 2u)
          << width << ": " << line;
      // Only a word longer than a line may pass its end, alone on it.
      if (Columns(line) > width) {
        EXPECT_EQ(Words(line).size(), 1u) << width << ": " << line;
      }
    }
  }
  const std::vector<std::string> lines = Lines(Wrapped(kGuidance, 39, 2));
  ASSERT_EQ(lines.size(), 10u) << Wrapped(kGuidance, 39, 2);
  EXPECT_EQ(lines[0], "  1. Open the installed Tesvar app");
  EXPECT_EQ(lines[1], "     once.");
  EXPECT_EQ(lines[3], "     Control), add");
  EXPECT_EQ(lines[4], "     /Applications/Tesvar.app and allow");
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(lines[7], "  If an old enabled entry is still");
  EXPECT_EQ(lines[9], "  Settings.");
}

TEST(TerminalWrap, OnlyANumberWithItsPointStartsAStep) {
  EXPECT_EQ(Wrapped("10. a b c d e f g h\n1.5 x y z w v\n. p q r s t u", 9, 0),
            "10. a b c\n    d e f\n    g h\n1.5 x y z\nw v\n. p q r s\nt u\n");
}

TEST(TerminalWrap, KeepsALongWordWhole) {
  EXPECT_EQ(Wrapped("see /Applications/Tesvar.app now", 12, 0),
            "see\n/Applications/Tesvar.app\nnow\n");
  EXPECT_EQ(Wrapped("", 20, 2), "\n");
}

TEST(TerminalWrap, TakesTheTerminalsWidthUpToAHundredColumns) {
  for (const auto& [columns, width] :
       {std::pair<int, std::size_t>{18, 17}, {40, 39}, {250, 99}}) {
    testing_sim::Pty pty(columns);
    EXPECT_EQ(LineWidthOf(pty.terminal()), width) << columns;
  }
  EXPECT_EQ(LineWidthOf(-1), 79u);  // Not a terminal.
}

platform::Alert Guidance() {
  platform::Alert dialog;
  dialog.title = "Old Tesvar approvals were reset";
  dialog.text = kGuidance;
  dialog.buttons = {"Open Tesvar & Accessibility", "Open Input Monitoring",
                    "Done"};
  return dialog;
}

// Gives |dialog| a checkbox, unticked.
void AddCheckbox(platform::Alert* dialog) {
  dialog->accessory =
      platform::CheckboxWithTitle("Clear Tesvar keyboard permissions");
}

bool Ticked(const platform::Alert& dialog) {
  return dialog.accessory &&
         dialog.accessory->state == platform::kControlStateValueOn;
}

// Runs |dialog| on |pty| as the tool does, on a thread of its own, types
// |keys| once the dialog is drawn, and |then|, when given, once the dialog
// has said which keys it takes. Gives its result once
// it returns; by then everything it drew is on the screen.
long Answer(testing_sim::Pty& pty, platform::Alert* dialog,
            const std::string& keys, const std::string& then = "") {
  std::future<long> result = std::async(std::launch::async, [&pty, dialog] {
    return RunTerminalDialog(pty.terminal(), *dialog);
  });
  // The bold of its title comes first.
  EXPECT_TRUE(pty.WaitFor("\033[1m")) << pty.Screen();
  pty.Type(keys);
  if (!then.empty()) {
    EXPECT_TRUE(pty.WaitFor(": type 1")) << pty.Screen();
    pty.Type(then);
  }
  // A dialog still waiting for keys is given the end of input, so that the
  // test fails rather than hangs.
  for (int waits = 0;
       result.wait_for(std::chrono::seconds(waits == 0 ? 20 : 1)) !=
       std::future_status::ready;
       ++waits) {
    if (waits == 0) {
      ADD_FAILURE() << "the dialog did not return after the keys "
                    << testing::PrintToString(keys + then) << ":\n"
                    << pty.Screen();
    }
    pty.Type("\x04");
  }
  const long pressed = result.get();
  // The terminal hands on what was drawn a moment later: what is drawn
  // after the dialog marks its end. It goes on a line of its own, since
  // the echo of the last key typed may yet come after it.
  Write(pty.terminal(), "\n[end]\n");
  EXPECT_TRUE(pty.WaitFor("\n[end]\n")) << pty.Screen();
  return pressed;
}

TEST(TerminalDialogKeys, ReturnPressesTheFirstButtonWhichIsMarked) {
  testing_sim::Pty pty(40);
  platform::Alert dialog = Guidance();
  EXPECT_EQ(Answer(pty, &dialog, "\n"), 1000);
  const std::string screen = pty.Screen();
  // The default's mark, wrapped to the next line.
  EXPECT_NE(screen.find("  1) Open Tesvar & Accessibility\n  (Return)\n"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("  3) Done\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Return alone presses 1"), std::string::npos);
  // Nothing on the screen runs past the terminal's 40 columns.
  for (const std::string& line : Lines(screen))
    EXPECT_LE(Columns(line), 39u) << line;
}

TEST(TerminalDialogKeys, AWrongKeySaysWhichNumbersAreValid) {
  struct Case {
    std::string keys;
    bool has_checkbox;
    long result;
    std::string said;  // Empty: no complaint.
    bool ticked;
  } cases[] = {
      {"7\n3\n", false, 1002, "type 1 to 3.", false},
      {"x\n 2 \n", false, 1001, "type 1 to 3.", false},
      {"0\n1\n", false, 1000, "type 1 to 3.", false},
      {"0\n\n", true, 1000, "", true},
      {"0\n0\n4\n2\n", true, 1001, "type 1 to 3.", false},
      {"\x04", false, -1001, "", false},  // The terminal's end of input.
  };
  for (const Case& c : cases) {
    testing_sim::Pty pty(100);
    platform::Alert dialog = Guidance();
    if (c.has_checkbox) AddCheckbox(&dialog);
    EXPECT_EQ(Answer(pty, &dialog, c.keys), c.result) << c.keys;
    EXPECT_EQ(Ticked(dialog), c.ticked) << c.keys;
    const std::string screen = pty.Screen();
    const bool complained =
        screen.find("That is not one of the choices") != std::string::npos;
    EXPECT_EQ(complained, !c.said.empty()) << c.keys << screen;
    if (!c.said.empty()) {
      EXPECT_NE(screen.find(c.said), std::string::npos) << c.keys << screen;
    }
  }
}

// "type 1 to 2" would read as a range of two; one button has no range.
TEST(TerminalDialogKeys, AWrongKeyNamesTheNumbersAsTheButtonsCountThem) {
  for (const auto& [buttons, said] :
       {std::pair<std::vector<std::string>, std::string>{
            {"Cancel", "Reset Tesvar permissions"}, ": type 1 or 2."},
        {{"OK"}, ": type 1."},
        {{"Cancel", "Repair keyboard permissions", "Uninstall Tesvar"},
         ": type 1 to 3."}}) {
    testing_sim::Pty pty(100);
    platform::Alert dialog;
    dialog.title = "Tesvar maintenance";
    dialog.buttons = buttons;
    EXPECT_EQ(Answer(pty, &dialog, "7\n", "1\n"), 1000);
    const std::string screen = pty.Screen();
    EXPECT_NE(screen.find("That is not one of the choices" + said + "\n"),
              std::string::npos)
        << screen;
  }
}

// Each line of a wrapped title is bold on its own, its end reset before
// the line break.
TEST(TerminalDialogKeys, EveryLineOfATitleIsBoldUpToItsEnd) {
  testing_sim::Pty pty(24);
  platform::Alert dialog = Guidance();
  Answer(pty, &dialog, "\n");
  const std::string screen = pty.Screen();
  EXPECT_NE(screen.find("\n\033[1mOld Tesvar approvals\033[0m\n"
                        "\033[1mwere reset\033[0m\n\n"),
            std::string::npos)
      << screen;
}

TEST(TerminalDialogKeys, ANarrowTerminalGetsLinesOfItsOwnWidth) {
  for (int columns : {18, 20}) {
    testing_sim::Pty pty(columns);
    platform::Alert dialog;
    dialog.title = "Tesvar maintenance";
    dialog.text =
        "Choose permission repair if Tesvar remains installed but keyboard "
        "access is stuck.";
    dialog.buttons = {"Cancel", "Repair keyboard permissions",
                      "Uninstall Tesvar"};
    AddCheckbox(&dialog);
    EXPECT_EQ(Answer(pty, &dialog, "\n"), 1000);
    const std::string screen = pty.Screen();
    // The terminal itself would wrap a longer line, mid-word.
    for (const std::string& line : Lines(screen))
      EXPECT_LT(Columns(line), static_cast<std::size_t>(columns))
          << columns << ": " << line;
    // No word is longer than a line, so none is cut.
    std::string plain;  // Without the bold's escape sequences.
    for (std::size_t i = 0; i < screen.size(); ++i) {
      if (screen[i] == '\033') {
        i = screen.find('m', i);
        if (i == std::string::npos) break;
        plain += ' ';
      } else {
        plain += screen[i];
      }
    }
    const std::vector<std::string> shown = Words(plain);
    std::vector<std::string> parts = dialog.buttons;
    parts.insert(parts.end(),
                 {dialog.title, dialog.text, dialog.accessory->title});
    std::vector<std::string> words;
    for (const std::string& part : parts) {
      const std::vector<std::string> more = Words(part);
      words.insert(words.end(), more.begin(), more.end());
    }
    for (const std::string& word : words) {
      EXPECT_NE(std::find(shown.begin(), shown.end(), word), shown.end())
          << columns << ": " << word << "\n"
          << screen;
    }
  }
}

TEST(TerminalDialogKeys, KeysTypedBeforeTheDialogIsDrawnAreDiscarded) {
  testing_sim::Pty pty(80);
  platform::Alert first = Guidance();
  platform::Alert second = Guidance();
  // A Return typed while the tool waits, before any dialog is up.
  pty.Type("\n");
  // Two answers typed in one go: the second is not for the next dialog,
  // which waits for a key typed once it is drawn.
  EXPECT_EQ(Answer(pty, &first, "2\n3\n"), 1001);
  EXPECT_EQ(Answer(pty, &second, "1\n"), 1000);
}

TEST(TerminalDialogKeys, EscapePressesCancelOnlyWhereItIsNotTheFirstButton) {
  // On a Mac the first button has Return for its key, a button titled
  // "Cancel" Escape, and a button one key: a first "Cancel" takes Return.
  const std::vector<std::string> cancel_first = {"Cancel",
                                                 "Reset Tesvar permissions"};
  const std::vector<std::string> cancel_second = {"Open Tesvar", "Cancel"};
  const std::vector<std::string> lower_case = {"Reset", "cancel"};
  const struct Case {
    const char* what;
    std::vector<std::string> buttons;
    std::string keys;  // Typed once the dialog is drawn.
    std::string then;  // Typed once it said which keys it takes.
    long result;
    bool nothing;  // It said that Escape presses nothing.
  } cases[] = {
      {"Escape, Cancel second", cancel_second, "\x1b\n", "", 1001, false},
      {"Escape, Cancel first", cancel_first, "\x1b\n", "2\n", 1001, true},
      {"Escape, no Cancel", Guidance().buttons, "\x1b\n", "3\n", 1002, true},
      {"Escape, a button titled cancel", lower_case, "\x1b\n", "1\n", 1000,
       true},
      {"a number, then Escape", cancel_second, "2\x1b\n", "1\n", 1000, false},
      {"an arrow key", cancel_second, "\x1b[A\n", "1\n", 1000, false},
      {"Option-x", cancel_first, "\x1bx\n", "2\n", 1001, false},
  };
  for (const Case& c : cases) {
    testing_sim::Pty pty(100);
    const std::string modes = testing_sim::TerminalModes(pty.terminal());
    platform::Alert dialog = Guidance();
    dialog.buttons = c.buttons;
    EXPECT_EQ(Answer(pty, &dialog, c.keys, c.then), c.result) << c.what;
    const std::string screen = pty.Screen();
    const bool escapes = c.buttons == cancel_second;
    // What it said, wherever its lines broke.
    std::string words;
    for (const std::string& word : Words(screen)) words += word + " ";
    auto said = [&words](const char* text) {
      return words.find(text) != std::string::npos;
    };
    // The prompt and the complaints name Escape only where it presses.
    EXPECT_EQ(said("Escape, then Return, presses Cancel"), escapes) << c.what;
    EXPECT_EQ(said("Escape presses nothing here: type 1"), c.nothing)
        << c.what << "\n"
        << screen;
    EXPECT_EQ(said("That is not one of the choices"),
              !c.then.empty() && !c.nothing)
        << c.what << "\n"
        << screen;
    EXPECT_EQ(testing_sim::TerminalModes(pty.terminal()), modes) << c.what;
  }
}

}  // namespace
}  // namespace sim
