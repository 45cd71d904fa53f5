// The simulated Mac's dialogs drawn on the terminal, when no answers are
// scripted.

#include "platform/sim/terminal.h"

#include <sys/ioctl.h>
#include <termios.h>

#include <algorithm>

#include "platform/sim/answers.h"
#include "platform/sim/desktop_echo.h"
#include "platform/sim/io.h"

namespace sim {
namespace {

void Say(int tty, const std::string& text) {
  Write(tty, Wrapped(text, LineWidthOf(tty), 2));
}
std::string CheckboxLine(const platform::Checkbox& box) {
  return (box.state == platform::kControlStateValueOn ? "[x] " : "[ ] ") +
         box.title;
}

// Whether |word| numbers a step of a list: "1.", "12.".
bool IsStepNumber(std::string_view word) {
  return word.size() > 1 && word.back() == '.' &&
         std::ranges::all_of(word.substr(0, word.size() - 1),
                             [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::size_t LineWidthOf(int tty) {
  winsize size{};  // Some terminals wrap at once at the last column.
  const bool known = ioctl(tty, TIOCGWINSZ, &size) == 0 && size.ws_col > 0;
  return known ? std::min<std::size_t>(size.ws_col, 100) - 1 : 79;
}

std::string Wrapped(std::string_view text, std::size_t width,
                    std::size_t indent) {
  std::string out, line;  // |line|: the one being filled, without indent.
  // A numbered step's further lines stand under its text, not its number.
  std::size_t hang = 0;
  bool first = true;  // |line| is its paragraph's first.
  const auto margin = [&] { return indent + (first ? 0 : hang); };
  const auto end_line = [&] {
    out += (line.empty() ? "" : std::string(margin(), ' ') + line) + "\n";
    line.clear();
    first = false;
  };
  for (std::size_t from = 0, end; from <= text.size(); from = end + 1) {
    end = std::min(text.find_first_of(" \n", from), text.size());
    const std::string_view word = text.substr(from, end - from);
    if (!word.empty()) {
      if (!line.empty() && margin() + line.size() + 1 + word.size() > width)
        end_line();
      if (first && line.empty())
        hang = IsStepNumber(word) ? word.size() + 1 : 0;
      line.append(line.empty() ? "" : " ").append(word);
    }
    if (end == text.size() || text[end] == '\n') {
      end_line();
      first = true;
    }
  }
  return out;
}

platform::ModalResponse RunTerminalDialog(int tty, platform::Alert& alert) {
  // Keys typed before the dialog is up were not meant for it.
  RetryOnEintr([&] { return tcflush(tty, TCIFLUSH); });
  // What the last button asked of the desktop shows no window here.
  EchoDesktopRequests(tty);
  // Bold line by line: a terminal or a pager that starts each line afresh
  // would show a title's further lines plain.
  std::string title = "\n";
  const std::string wrapped = Wrapped(alert.title, LineWidthOf(tty), 0);
  for (std::size_t from = 0, end; from < wrapped.size(); from = end + 1) {
    end = wrapped.find('\n', from);
    title += "\033[1m" + wrapped.substr(from, end - from) + "\033[0m\n";
  }
  Write(tty, title + "\n");
  Say(tty, alert.text + "\n");
  if (alert.accessory) Say(tty, CheckboxLine(*alert.accessory) + "\n");
  for (std::size_t i = 0; i < alert.buttons.size(); ++i)
    Say(tty, std::to_string(i + 1) + ") " + alert.buttons[i] +
                 (i == 0 ? "  (Return)" : ""));
  // Escape presses "Cancel" unless it is the first button, whose key is
  // Return: a Mac's button has one key.
  const long escape =
      std::ranges::find(alert.buttons, "Cancel") - alert.buttons.begin();
  const bool escapes = escape > 0 && escape < std::ssize(alert.buttons);
  const std::string prompt =
      "Press a button: type its number, then Return (Return alone presses 1)" +
      std::string(alert.accessory ? "; 0 ticks or unticks the box" : "") +
      (escapes ? "; Escape, then Return, presses Cancel:" : ":");
  for (;;) {
    std::string asked = Wrapped(prompt, LineWidthOf(tty), 0);
    asked.back() = ' ';  // The answer is typed on the prompt's last line.
    Write(tty, "\n" + asked);
    std::optional<std::string> key = ReadLine(tty, kMaxAnswerLine);
    if (!key) return Write(tty, "\n"), kRefusedResult;
    std::erase(*key, ' ');
    if (key->empty()) return 1000;
    if (*key == "\x1b" && escapes) return 1000 + escape;
    if (*key == "0" && alert.accessory) {
      Toggle(*alert.accessory);
      Say(tty, CheckboxLine(*alert.accessory));
      continue;
    }
    for (std::size_t i = 0; i < alert.buttons.size(); ++i)
      if (*key == std::to_string(i + 1)) return 1000 + static_cast<long>(i);
    const std::size_t count = alert.buttons.size();
    Say(tty, std::string(*key == "\x1b" ? "Escape presses nothing here"
                                        : "That is not one of the choices") +
                 ": type 1" +
                 (count == 2  ? " or 2"
                  : count > 2 ? " to " + std::to_string(count)
                              : "") +
                 ".");
  }
}

}  // namespace sim
