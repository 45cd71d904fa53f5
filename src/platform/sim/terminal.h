// Dialogs drawn on the terminal, for a person trying the tool.
#ifndef TESVAR_PLATFORM_SIM_TERMINAL_H_
#define TESVAR_PLATFORM_SIM_TERMINAL_H_

#include <string>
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

// Draws |dialog| on the terminal |tty| (never on standard output) and reads
// the answer from its keyboard. Returns the button result, or -1001 when the
// terminal closes.
long RunTerminalDialog(int tty, TerminalDialog* dialog);

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_TERMINAL_H_
