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
// to its width, and reads the answer a line at a time from its keyboard: a
// button's number, Return alone for the first button, 0 for the checkbox,
// and Escape as on a Mac (for a button titled "Cancel" that is not the
// first). Keys typed before the dialog is drawn are discarded. Returns the
// button result, or -1001 at the end of input. The terminal's settings are
// never changed.
long RunTerminalDialog(int tty, TerminalDialog* dialog);

// The columns a line may take on the terminal |tty|: one short of its
// width, at most 99; 79 when its width is not known.
std::size_t LineWidthOf(int tty);

// |text| wrapped at spaces into lines of at most |width| columns, each
// indented by |indent| and ended by a line break, the text's own line
// breaks kept. A word longer than a line stays whole, on a line of its own.
std::string Wrapped(std::string_view text, std::size_t width,
                    std::size_t indent);

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_TERMINAL_H_
