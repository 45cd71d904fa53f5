#include "platform/sim/terminal.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>

#include "platform/sim/answers.h"
#include "platform/sim/io.h"

namespace sim {
namespace {

// A narrower terminal is wrapped as if it were this wide: below it hardly a
// word fits on a line. A wider one as if it were the maximum, past which
// lines get hard to read.
constexpr int kMinColumns = 8;
constexpr int kMaxColumns = 100;
constexpr int kUnknownColumns = 80;

// One line typed on the terminal; absent at end of input.
std::optional<std::string> ReadLine(int fd) {
  std::string line;
  for (;;) {
    char c;
    const ssize_t n = read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return line.empty() ? std::nullopt : std::optional(line);
    if (c == '\n') return line;
    if (line.size() < 256) line.push_back(c);
  }
}

bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The columns |text| takes: one a character, counting UTF-8's lead bytes.
std::size_t Columns(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return !IsContinuationByte(c); }));
}

// How many bytes of |text| fill at most |columns| columns, never splitting
// a character.
std::size_t BytesWithin(std::string_view text, std::size_t columns) {
  std::size_t bytes = 0;
  for (std::size_t used = 0; bytes < text.size(); ++bytes) {
    if (!IsContinuationByte(text[bytes]) && used++ == columns) break;
  }
  return bytes;
}

// The length of a list item's marker with its space ("1. ", "12) ", "- "),
// or 0 when |line| is not a list item.
std::size_t ItemMarkerLength(std::string_view line) {
  std::size_t digits = 0;
  while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
    ++digits;
  if (digits > 0 && digits + 1 < line.size() &&
      (line[digits] == '.' || line[digits] == ')') && line[digits + 1] == ' ')
    return digits + 2;
  return line.starts_with("- ") ? 2 : 0;
}

// "1", "1 or 2", "1, 2 or 3".
std::string NumbersUpTo(std::size_t count) {
  std::string list;
  for (std::size_t i = 1; i <= count; ++i) {
    if (i > 1) list += i == count ? " or " : ", ";
    list += std::to_string(i);
  }
  return list;
}

std::string CheckboxLine(const TerminalDialog& dialog, std::size_t width) {
  const std::string box = dialog.checkbox_ticked ? "[x] " : "[ ] ";
  return WrapLine(box + dialog.checkbox_title, width, 2, 2 + box.size());
}

// A button's line; the first is the default, which Return presses.
std::string ButtonLine(const TerminalDialog& dialog, std::size_t index,
                       std::size_t width) {
  const std::string number = std::to_string(index + 1) + ") ";
  std::string line = number + dialog.buttons[index];
  if (index == 0) line += "  (Return)";
  return WrapLine(line, width, 2, 2 + number.size());
}

void Draw(int tty, const TerminalDialog& dialog, std::size_t width) {
  std::string title = WrapLine(dialog.title, width, 0, 0);
  title.pop_back();  // The line break goes after the end of the bold.
  std::string screen = "\n\033[1m" + title + "\033[0m\n\n" +
                       WrapText(dialog.text, width, 2) + "\n";
  if (dialog.has_checkbox) screen += CheckboxLine(dialog, width) + "\n";
  for (std::size_t i = 0; i < dialog.buttons.size(); ++i)
    screen += ButtonLine(dialog, i, width);
  Write(tty, screen);
}

std::string Prompt(const TerminalDialog& dialog, std::size_t width) {
  std::string prompt =
      "Press a button: type its number, then Return (Return alone presses "
      "1)";
  if (dialog.has_checkbox) prompt += "; 0 ticks or unticks the box";
  std::string wrapped = WrapLine(prompt + ":", width, 0, 0);
  wrapped.back() = ' ';  // The answer is typed on the prompt's last line.
  return "\n" + wrapped;
}

std::string NotAChoice(const TerminalDialog& dialog, std::size_t width) {
  std::string text =
      "That is not one of the choices: type " +
      NumbersUpTo(std::max<std::size_t>(dialog.buttons.size(), 1));
  if (dialog.has_checkbox) text += ", or 0 for the box";
  return WrapLine(text + ".", width, 2, 2);
}

}  // namespace

std::size_t LineWidth(int columns) {
  if (columns <= 0) columns = kUnknownColumns;
  // One column short of the edge, where some terminals wrap at once.
  return static_cast<std::size_t>(
             std::clamp(columns, kMinColumns, kMaxColumns)) -
         1;
}

std::size_t LineWidthOf(int tty) {
  winsize size{};
  if (ioctl(tty, TIOCGWINSZ, &size) != 0) return LineWidth(0);
  return LineWidth(size.ws_col);
}

std::string WrapText(const std::string& text, std::size_t width,
                     std::size_t indent) {
  std::string out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + start, end - start);
    out += line.empty()
               ? "\n"
               : WrapLine(line, width, indent, indent + ItemMarkerLength(line));
    start = end + 1;
  }
  return out;
}

std::string WrapLine(std::string_view line, std::size_t width,
                     std::size_t first, std::size_t rest) {
  // An indent that leaves too little room is given up.
  if (rest + 8 > width) rest = std::min(first, rest);
  width = std::max({width, first + 1, rest + 1});
  std::string out(first, ' ');
  std::size_t used = first;
  bool line_empty = true;
  const auto next_line = [&] {
    out += '\n';
    out.append(rest, ' ');
    used = rest;
    line_empty = true;
  };
  std::size_t start = 0;
  while (start < line.size()) {
    std::size_t end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    std::string_view word = line.substr(start, end - start);
    start = end + 1;
    if (word.empty()) continue;
    if (!line_empty && used + 1 + Columns(word) > width) next_line();
    if (!line_empty) {
      out += ' ';
      ++used;
    }
    // A word wider than a whole line is cut where the line ends.
    while (used + Columns(word) > width) {
      const std::size_t fits = BytesWithin(word, width - used);
      out.append(word.substr(0, fits));
      word.remove_prefix(fits);
      next_line();
    }
    out.append(word);
    used += Columns(word);
    line_empty = false;
  }
  return out + "\n";
}

long RunTerminalDialog(int tty, TerminalDialog* dialog) {
  std::size_t width = LineWidthOf(tty);
  // Keys typed before the dialog is up (during a wait, or a second answer
  // typed with the first) were not meant for a dialog nobody has read yet.
  while (tcflush(tty, TCIFLUSH) != 0 && errno == EINTR) {
  }
  Draw(tty, *dialog, width);
  for (;;) {
    Write(tty, Prompt(*dialog, width));
    const std::optional<std::string> line = ReadLine(tty);
    if (!line) {
      Write(tty, "\n");
      return kRefusedResult;
    }
    const std::size_t first = line->find_first_not_of(" \t\r");
    const std::size_t last = line->find_last_not_of(" \t\r");
    const std::string choice =
        first == std::string::npos ? "" : line->substr(first, last - first + 1);
    width = LineWidthOf(tty);  // The window may have been resized meanwhile.
    // Return alone presses the default button, the first.
    if (choice.empty()) return 1000;
    if (choice == "0" && dialog->has_checkbox) {
      dialog->checkbox_ticked = !dialog->checkbox_ticked;
      Write(tty, CheckboxLine(*dialog, width));
      continue;
    }
    for (std::size_t i = 0; i < dialog->buttons.size(); ++i) {
      if (choice == std::to_string(i + 1)) return 1000 + static_cast<long>(i);
    }
    Write(tty, NotAChoice(*dialog, width));
  }
}

}  // namespace sim
