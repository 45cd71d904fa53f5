#include "platform/sim/terminal.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/sim/answers.h"
#include "platform/sim/io.h"

namespace sim {
namespace {

constexpr char kEscape[] = "\x1b";

// The button that Escape presses. On a Mac a button titled "Cancel" has
// Escape for its key, unless it is the first, whose key is Return: a button
// has one key. Absent where Escape presses nothing.
std::optional<std::size_t> EscapeButton(const TerminalDialog& dialog) {
  const auto cancel =
      std::find(dialog.buttons.begin(), dialog.buttons.end(), "Cancel");
  if (cancel == dialog.buttons.end() || cancel == dialog.buttons.begin())
    return std::nullopt;
  return static_cast<std::size_t>(cancel - dialog.buttons.begin());
}

// The columns |word| takes: one a character, UTF-8's continuation bytes
// taking none.
std::size_t Columns(std::string_view word) {
  return static_cast<std::size_t>(std::count_if(
      word.begin(), word.end(),
      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// "type 1, 2 or 3, or 0 for the box, or Escape for Cancel".
std::string Choices(const TerminalDialog& dialog) {
  std::string text = "type ";
  const std::size_t count = dialog.buttons.size();
  for (std::size_t i = 1; i <= count; ++i) {
    if (i > 1) text += i == count ? " or " : ", ";
    text += std::to_string(i);
  }
  if (dialog.has_checkbox) text += ", or 0 for the box";
  if (EscapeButton(dialog)) text += ", or Escape for Cancel";
  return text;
}

std::string CheckboxLine(const TerminalDialog& dialog, std::size_t width) {
  return Wrapped(
      (dialog.checkbox_ticked ? "[x] " : "[ ] ") + dialog.checkbox_title, width,
      2);
}

std::string Drawn(const TerminalDialog& dialog, std::size_t width) {
  std::string title = Wrapped(dialog.title, width, 0);
  title.pop_back();  // The line break goes after the end of the bold.
  std::string screen = "\n\033[1m" + title + "\033[0m\n\n" +
                       Wrapped(dialog.text, width, 2) + "\n";
  if (dialog.has_checkbox) screen += CheckboxLine(dialog, width) + "\n";
  for (std::size_t i = 0; i < dialog.buttons.size(); ++i) {
    screen += Wrapped(std::to_string(i + 1) + ") " + dialog.buttons[i] +
                          (i == 0 ? "  (Return)" : ""),
                      width, 2);
  }
  return screen;
}

std::string Prompt(const TerminalDialog& dialog, std::size_t width) {
  std::string prompt =
      "Press a button: type its number, then Return (Return alone presses 1)";
  if (dialog.has_checkbox) prompt += "; 0 ticks or unticks the box";
  if (EscapeButton(dialog)) prompt += "; Escape, then Return, presses Cancel";
  std::string wrapped = Wrapped(prompt + ":", width, 0);
  wrapped.back() = ' ';  // The answer is typed on the prompt's last line.
  return "\n" + wrapped;
}

// The next line typed, without its line break and the spaces around it;
// absent at the end of input. The terminal hands over whole lines.
std::optional<std::string> ReadLine(int tty) {
  std::string line;
  for (;;) {
    char c;
    const ssize_t n = read(tty, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    if (c == '\n') break;
    if (line.size() < 256) line += c;
  }
  const std::size_t first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::size_t LineWidthOf(int tty) {
  winsize size{};
  const int columns =
      ioctl(tty, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
  // One column short of the edge, where some terminals wrap at once; past
  // 100 lines get hard to read.
  return static_cast<std::size_t>(std::min(columns, 100) - 1);
}

std::string Wrapped(std::string_view text, std::size_t width,
                    std::size_t indent) {
  const std::string margin(indent, ' ');
  std::string out;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line;  // The line being filled, without its indent.
    std::size_t used = indent;
    for (std::size_t from = start; from < end;) {
      const std::size_t space = std::min(text.find(' ', from), end);
      const std::string_view word = text.substr(from, space - from);
      from = space + 1;
      if (word.empty()) continue;
      if (!line.empty() && used + 1 + Columns(word) > width) {
        out += margin + line + "\n";
        line.clear();
        used = indent;
      }
      if (!line.empty()) {
        line += ' ';
        ++used;
      }
      line += word;
      used += Columns(word);
    }
    out += (line.empty() ? "" : margin + line) + "\n";
    start = end + 1;
  }
  return out;
}

long RunTerminalDialog(int tty, TerminalDialog* dialog) {
  // Keys typed before the dialog is up (during a wait, or a second answer
  // typed with the first) were not meant for a dialog nobody has read yet.
  while (tcflush(tty, TCIFLUSH) != 0 && errno == EINTR) {
  }
  Write(tty, Drawn(*dialog, LineWidthOf(tty)));
  for (;;) {
    const std::size_t width = LineWidthOf(tty);  // It may have been resized.
    Write(tty, Prompt(*dialog, width));
    const std::optional<std::string> choice = ReadLine(tty);
    if (!choice) {
      Write(tty, "\n");
      return kRefusedResult;
    }
    if (choice->empty()) return 1000;  // Return alone: the first button.
    if (*choice == kEscape) {
      if (const auto button = EscapeButton(*dialog))
        return 1000 + static_cast<long>(*button);
      Write(tty,
            Wrapped("Escape presses nothing here: " + Choices(*dialog) + ".",
                    width, 2));
      continue;
    }
    if (*choice == "0" && dialog->has_checkbox) {
      dialog->checkbox_ticked = !dialog->checkbox_ticked;
      Write(tty, CheckboxLine(*dialog, width));
      continue;
    }
    for (std::size_t i = 0; i < dialog->buttons.size(); ++i) {
      if (*choice == std::to_string(i + 1)) return 1000 + static_cast<long>(i);
    }
    Write(tty,
          Wrapped("That is not one of the choices: " + Choices(*dialog) + ".",
                  width, 2));
  }
}

}  // namespace sim
