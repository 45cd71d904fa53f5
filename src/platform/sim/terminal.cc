#include "platform/sim/terminal.h"

#include <unistd.h>

#include <cerrno>

#include "platform/sim/answers.h"
#include "platform/sim/io.h"

namespace sim {
namespace {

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

// |text| indented by two spaces and wrapped at word boundaries, keeping its
// own line breaks.
std::string Wrap(const std::string& text) {
  constexpr std::size_t kWidth = 76;
  std::string out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = "  ";
    std::size_t word = start;
    while (word < end) {
      std::size_t space = text.find(' ', word);
      if (space == std::string::npos || space > end) space = end;
      const std::string next = text.substr(word, space - word);
      if (line.size() > 2 && line.size() + 1 + next.size() > kWidth) {
        out += line + "\n";
        line = "  ";
      }
      if (line.size() > 2) line += ' ';
      line += next;
      word = space + 1;
    }
    out += line + "\n";
    start = end + 1;
  }
  return out;
}

std::string CheckboxLine(const TerminalDialog& dialog) {
  return std::string("  [") + (dialog.checkbox_ticked ? "x" : " ") + "] " +
         dialog.checkbox_title + "\n";
}

void Draw(int tty, const TerminalDialog& dialog) {
  std::string screen =
      "\n\033[1m" + dialog.title + "\033[0m\n\n" + Wrap(dialog.text) + "\n";
  if (dialog.has_checkbox) {
    screen += CheckboxLine(dialog) + "\n";
  }
  for (std::size_t i = 0; i < dialog.buttons.size(); ++i)
    screen += "  " + std::to_string(i + 1) + ") " + dialog.buttons[i] + "\n";
  Write(tty, screen);
}

std::string Prompt(const TerminalDialog& dialog) {
  std::string prompt = "\nPress a button: type its number";
  if (dialog.has_checkbox) prompt += ", or 0 to tick or untick the box";
  return prompt + ", then Return: ";
}

}  // namespace

long RunTerminalDialog(int tty, TerminalDialog* dialog) {
  Draw(tty, *dialog);
  for (;;) {
    Write(tty, Prompt(*dialog));
    const std::optional<std::string> line = ReadLine(tty);
    if (!line) {
      Write(tty, "\n");
      return kRefusedResult;
    }
    const std::size_t first = line->find_first_not_of(" \t\r");
    const std::size_t last = line->find_last_not_of(" \t\r");
    const std::string choice =
        first == std::string::npos ? "" : line->substr(first, last - first + 1);
    if (choice == "0" && dialog->has_checkbox) {
      dialog->checkbox_ticked = !dialog->checkbox_ticked;
      Write(tty, CheckboxLine(*dialog));
      continue;
    }
    for (std::size_t i = 0; i < dialog->buttons.size(); ++i) {
      if (choice == std::to_string(i + 1)) return 1000 + static_cast<long>(i);
    }
    Write(tty, "  That is not one of the choices.\n");
  }
}

}  // namespace sim
