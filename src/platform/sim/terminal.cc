#include "platform/sim/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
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

constexpr char kEscape = '\x1b';
// How long the rest of an escape sequence may take to follow its Escape: a
// terminal sends the bytes of an arrow key all at once.
constexpr int kSequenceMilliseconds = 50;

// Runs |call| (a system call that gives 0 or -1) again while it is
// interrupted. True when it succeeded.
template <typename Call>
bool Retried(Call call) {
  int result;
  do {
    result = call();
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

// The signals whose default action ends the tool.
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

// A signal that came to end the tool while a dialog had changed the
// terminal's settings: the handler only notes it. The wait for a key then
// ends (the handler does not restart it), the settings go back, and the
// signal is sent again, to end the tool as it would have.
volatile sig_atomic_t ending_signal = 0;

void NoteEndingSignal(int signal) { ending_signal = signal; }

// While a dialog is up, Escape ends a typed line at once, as Return does (it
// is the terminal's extra end-of-line character, VEOL), so that it can press
// "Cancel" without Return. The terminal's own settings come back when the
// dialog closes, however it closes, and when a signal ends the tool
// meanwhile. A terminal whose settings cannot be read is left as it is.
class EscapeEndsLines {
 public:
  explicit EscapeEndsLines(int tty) : tty_(tty) {
    if (!Retried([&] { return tcgetattr(tty, &original_); })) return;
    read_ = true;
    modes_ = original_;
    modes_.c_cc[VEOL] = kEscape;
    struct sigaction restore = {};
    restore.sa_handler = NoteEndingSignal;
    sigemptyset(&restore.sa_mask);
    sigset_t handled;
    sigemptyset(&handled);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      // A signal the tool ignores or handles itself is left to it.
      struct sigaction& previous = previous_[i];
      handled_[i] = sigaction(kEndingSignals[i], nullptr, &previous) == 0 &&
                    !(previous.sa_flags & SA_SIGINFO) &&
                    previous.sa_handler == SIG_DFL &&
                    sigaction(kEndingSignals[i], &restore, nullptr) == 0;
      if (handled_[i]) sigaddset(&handled, kEndingSignals[i]);
    }
    // The signals are let in only while keys are waited for (ppoll), so
    // that one cannot slip in between a look at the note and the wait.
    sigprocmask(SIG_BLOCK, &handled, &waiting_mask_);
    changed_ = Retried([&] { return tcsetattr(tty, TCSANOW, &modes_); });
  }

  ~EscapeEndsLines() {
    if (!read_) return;
    if (changed_) Retried([&] { return tcsetattr(tty_, TCSANOW, &original_); });
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
      if (handled_[i]) sigaction(kEndingSignals[i], &previous_[i], nullptr);
    // Their default actions are back: a signal that came now ends the tool,
    // whether it is still pending or was noted.
    sigprocmask(SIG_SETMASK, &waiting_mask_, nullptr);
    if (const int signal = ending_signal) {
      ending_signal = 0;
      raise(signal);
    }
  }

  EscapeEndsLines(const EscapeEndsLines&) = delete;
  EscapeEndsLines& operator=(const EscapeEndsLines&) = delete;

  bool active() const { return changed_; }

  // Waits until a key is there to be read, up to |timeout_ms| (-1: however
  // long that takes), letting the signals in meanwhile. Greater than 0 when
  // there is one, 0 at the timeout, below 0 when a signal came to end the
  // tool or the terminal failed.
  int WaitForKeys(int timeout_ms) const {
    pollfd ready = {tty_, POLLIN, 0};
    const timespec timeout = {timeout_ms / 1000,
                              (timeout_ms % 1000) * 1000000L};
    for (;;) {
      const int n = read_
                        ? ppoll(&ready, 1, timeout_ms < 0 ? nullptr : &timeout,
                                &waiting_mask_)
                        : poll(&ready, 1, timeout_ms);
      if (n < 0 && errno == EINTR && !ending_signal) continue;
      if (ending_signal) return -1;
      return n;
    }
  }

  // Whether keys came right behind the Escape that just ended a line: then
  // it began an escape sequence (an arrow key, a function key, Option with
  // a key), whose bytes are read here and dropped.
  bool SequenceFollows() const {
    if (!changed_) return false;
    // Byte by byte for a moment: in lines, the rest of a sequence, which no
    // end of line follows, could not be seen.
    termios bytes = modes_;
    bytes.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    bytes.c_cc[VMIN] = 0;
    bytes.c_cc[VTIME] = 0;
    if (!Retried([&] { return tcsetattr(tty_, TCSANOW, &bytes); }))
      return false;
    bool followed = false;
    while (WaitForKeys(kSequenceMilliseconds) > 0) {
      char dropped[64];
      const ssize_t got = read(tty_, dropped, sizeof dropped);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      followed = true;
    }
    // Back to lines; what came meanwhile goes with the sequence.
    Retried([&] { return tcsetattr(tty_, TCSAFLUSH, &modes_); });
    return followed;
  }

 private:
  int tty_;
  termios original_{};
  termios modes_{};
  bool read_ = false;  // The settings were read, and signals set up.
  bool changed_ = false;
  sigset_t waiting_mask_{};
  struct sigaction previous_[std::size(kEndingSignals)] = {};
  bool handled_[std::size(kEndingSignals)] = {};
};

// One line typed on the terminal, and whether Escape ended it.
struct TypedLine {
  std::string text;
  bool escape = false;
};

// The next line typed on the terminal; absent at end of input. Where Escape
// ends lines (|escape_ends_lines|), it ends one at once; elsewhere a line
// whose last key before Return is Escape counts as ended by it.
std::optional<TypedLine> ReadLine(int fd, const EscapeEndsLines& escape) {
  const bool escape_ends_lines = escape.active();
  TypedLine line;
  for (bool any = false;;) {
    // A signal that came to end the tool ends the wait as the end of input.
    if (escape.WaitForKeys(-1) < 0) return std::nullopt;
    char c;
    const ssize_t n = read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return any ? std::optional(line) : std::nullopt;
    any = true;
    if (c == '\n') return line;
    line.escape = c == kEscape;
    if (line.escape && escape_ends_lines) return line;
    if (line.text.size() < 256) line.text.push_back(c);
  }
}

// The button that Escape presses: the one titled "Cancel", as on a Mac.
std::optional<std::size_t> CancelButton(const TerminalDialog& dialog) {
  const auto cancel =
      std::find(dialog.buttons.begin(), dialog.buttons.end(), "Cancel");
  if (cancel == dialog.buttons.end()) return std::nullopt;
  return static_cast<std::size_t>(cancel - dialog.buttons.begin());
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
  if (CancelButton(dialog)) prompt += "; Escape presses Cancel";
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
  if (CancelButton(dialog)) text += ", or press Escape for Cancel";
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
  const EscapeEndsLines escape(tty);
  // Keys typed before the dialog is up (during a wait, or a second answer
  // typed with the first) were not meant for a dialog nobody has read yet.
  Retried([&] { return tcflush(tty, TCIFLUSH); });
  Draw(tty, *dialog, width);
  for (;;) {
    Write(tty, Prompt(*dialog, width));
    const std::optional<TypedLine> line = ReadLine(tty, escape);
    if (!line) {
      Write(tty, "\n");
      return kRefusedResult;
    }
    width = LineWidthOf(tty);  // The window may have been resized meanwhile.
    if (line->escape) {
      // Escape presses "Cancel", where there is one; the start of an escape
      // sequence (an arrow key) is no key of the dialog's.
      const bool sequence = escape.SequenceFollows();
      // Unlike Return, Escape does not end the line it was typed on.
      if (escape.active()) Write(tty, "\n");
      const std::optional<std::size_t> cancel = CancelButton(*dialog);
      if (cancel && !sequence) return 1000 + static_cast<long>(*cancel);
      Write(tty, NotAChoice(*dialog, width));
      continue;
    }
    const std::size_t first = line->text.find_first_not_of(" \t\r");
    const std::size_t last = line->text.find_last_not_of(" \t\r");
    const std::string choice = first == std::string::npos
                                   ? ""
                                   : line->text.substr(first, last - first + 1);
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
