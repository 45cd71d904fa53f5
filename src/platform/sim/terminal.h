// Dialogs drawn on the terminal, for a person trying the tool.
#ifndef TESVAR_PLATFORM_SIM_TERMINAL_H_
#define TESVAR_PLATFORM_SIM_TERMINAL_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct TerminalDialog {
  std::string title;
  std::string text;
  std::vector<std::string> buttons;
  bool has_checkbox = false;
  std::string checkbox_title;
  bool checkbox_ticked = false;  // Updated as the user toggles it.
};

// Draws |dialog| on the terminal |tty| (never on standard output), wrapped
// to the terminal's width, and reads the answer from its keyboard: a
// button's number, 0 for the checkbox, Return alone for the first button
// (the default) and Escape, at once, for the button titled "Cancel", as on
// a Mac. Keys typed before the dialog is drawn are discarded. Returns the
// button result, or -1001 when the terminal closes. The terminal's settings
// are as they were once it returns, and when a signal ends the tool while
// the dialog is up.
long RunTerminalDialog(int tty, TerminalDialog* dialog);

// The line a dialog on a terminal |columns| wide is wrapped to: the
// terminal's width, within a minimum and a maximum; a terminal whose width
// is not known counts as 80 columns.
std::size_t LineWidth(int columns);
std::size_t LineWidthOf(int tty);

// |text| wrapped at spaces into lines of at most |width| columns, each
// indented by |indent|, keeping the text's own line breaks. The continuation
// lines of a numbered or dashed item ("1. ", "2) ", "- ") are indented under
// the item's text. A word longer than a line is cut.
std::string WrapText(const std::string& text, std::size_t width,
                     std::size_t indent);

// One line of text, |line| (without line breaks), wrapped at spaces into
// lines of at most |width| columns: the first indented by |first|, the rest
// by |rest|, and the last ended with a line break.
std::string WrapLine(std::string_view line, std::size_t width,
                     std::size_t first, std::size_t rest);

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_TERMINAL_H_
