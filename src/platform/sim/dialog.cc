// The simulated Mac's dialogs, event log, activation (only logged: there is
// no window server) and JSON writer.

#include "platform/dialog.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>

#include "platform/application.h"
#include "platform/json.h"
#include "platform/sim/events.h"
#include "platform/sim/faults.h"
#include "platform/sim/io.h"
#include "platform/sim/objects.h"
#include "platform/sim/session.h"

namespace sim {
namespace {

constexpr int kNotOpened = -2;
int event_fd = kNotOpened;
int answers_fd = kNotOpened;
std::string answers_over;  // Why no answer comes any more.

void Close(int& fd) {
  if (fd >= 0) close(fd);
  fd = kNotOpened;
}

int Open(const char* path, int flags) {
  return RetryOnEintr([&] { return open(path, flags | O_CLOEXEC, 0644); });
}

// The next line of |fd|, a byte at a time to take nothing after it, at
// most kMaxAnswerLine + 1 bytes; absent at the end (errno 0).
std::optional<std::string> ReadLine(int fd) {
  std::string line;
  for (char c; line.size() <= kMaxAnswerLine; line += c) {
    const ssize_t n = RetryOnEintr([&] { return read(fd, &c, 1); });
    if (n == 0) errno = 0;
    if (n <= 0) return line.empty() ? std::nullopt : std::optional(line);
    if (c == '\n') break;
  }
  return line;
}

constexpr long kOn = platform::kControlStateValueOn;
void Toggle(platform::Checkbox& box) {
  box.state = box.state == kOn ? platform::kControlStateValueOff : kOn;
}
void Say(int tty, const std::string& text) {
  Write(tty, Wrapped(text, LineWidthOf(tty), 2));
}
std::string CheckboxLine(const platform::Checkbox& box) {
  return (box.state == kOn ? "[x] " : "[ ] ") + box.title;
}

}  // namespace

void RecordEvent(const Event& event) {
  const std::string& path = CurrentSettings().events;
  if (event_fd == kNotOpened && !path.empty()) {
    // A reader gone or a file-size limit reached drops the event (EPIPE,
    // EFBIG) and does not end the tool; children get default signals.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    // A FIFO with no reader gives no log, not a tool stuck at the open.
    event_fd = Open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK);
  }
  if (event_fd >= 0)
    Write(event_fd,
          event.dump(-1, ' ', false, Event::error_handler_t::replace) + "\n");
}

void CloseEventLog() { Close(event_fd); }
platform::ModalResponse ApplyAnswer(std::string_view line,
                                    platform::Alert& alert,
                                    std::string* error) {
  auto answer = nlohmann::json::parse(line, nullptr, false);
  if (!answer.is_object()) answer = nlohmann::json::object();
  const nlohmann::json press = answer["press"], result = answer["result"],
                       toggle = answer["toggle"];
  const auto button = std::ranges::find(
      alert.buttons, press.is_string() ? press.get<std::string>() : "");
  // Exactly one of a button's title and a result, and the checkbox clicked
  // a whole number of times, not at all where there is none.
  if (!(press.is_string() && button != alert.buttons.end()
            ? result.is_null()
            : press.is_null() && result.is_number_integer()) ||
      !(toggle.is_null() ||
        (toggle.is_number_unsigned() && (toggle == 0 || alert.accessory)))) {
    *error = "the dialog takes no such answer: " + std::string(line);
    return kRefusedResult;
  }
  if (toggle.is_number() && toggle.get<uint64_t>() % 2 == 1)
    Toggle(*alert.accessory);
  return press.is_null() ? result.get<long>()
                         : 1000 + (button - alert.buttons.begin());
}

std::optional<std::string> NextAnswerLine(std::string* error) {
  if (answers_fd == kNotOpened) {
    answers_fd = Open(CurrentSettings().answers.c_str(), O_RDONLY);
    answers_over = "the answers file cannot be read";
  }
  std::optional<std::string> line;
  if (answers_fd >= 0) line = ReadLine(answers_fd);
  if (line && line->size() <= kMaxAnswerLine) return line;
  // The answers end at the first that does not come: a line too long might
  // have no end (/dev/zero), and a FIFO's writer that closed has no more.
  if (answers_fd >= 0)
    answers_over = line    ? "the answer line is too long"
                   : errno ? "the answers file cannot be read"
                           : "no answer is left for this dialog";
  Close(answers_fd);
  answers_fd = -1;
  *error = answers_over;
  return std::nullopt;
}
void CloseAnswers() { Close(answers_fd); }

std::size_t LineWidthOf(int tty) {
  winsize size{};  // Some terminals wrap at once at the last column.
  const bool known = ioctl(tty, TIOCGWINSZ, &size) == 0 && size.ws_col > 0;
  return known ? std::min<std::size_t>(size.ws_col, 100) - 1 : 79;
}

std::string Wrapped(std::string_view text, std::size_t width,
                    std::size_t indent) {
  std::string out, line;  // |line|: the one being filled, without indent.
  const auto end_line = [&] {
    out += (line.empty() ? "" : std::string(indent, ' ') + line) + "\n";
    line.clear();
  };
  for (std::size_t from = 0, end; from <= text.size(); from = end + 1) {
    end = std::min(text.find_first_of(" \n", from), text.size());
    const std::string_view word = text.substr(from, end - from);
    if (!word.empty()) {
      if (!line.empty() && indent + line.size() + 1 + word.size() > width)
        end_line();
      line.append(line.empty() ? "" : " ").append(word);
    }
    if (end == text.size() || text[end] == '\n') end_line();
  }
  return out;
}

platform::ModalResponse RunTerminalDialog(int tty, platform::Alert& alert) {
  // Keys typed before the dialog is up were not meant for it.
  RetryOnEintr([&] { return tcflush(tty, TCIFLUSH); });
  Write(tty,
        "\n\033[1m" + Wrapped(alert.title, LineWidthOf(tty), 0) + "\033[0m\n");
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
    std::optional<std::string> key = ReadLine(tty);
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
                 (count > 1 ? " to " + std::to_string(count) : "") + ".");
  }
}

}  // namespace sim

namespace platform {

void SharedApplication() {}
void SetActivationPolicy(long) {}
void ActivateIgnoringOtherApps(bool) {
  sim::RecordEvent(sim::MakeEvent("activate"));
}

AlertRef NewAlert() { return std::make_shared<Alert>(); }
void SetMessageText(const AlertRef& alert, const std::string& text) {
  alert->title = text;
}
void SetInformativeText(const AlertRef& alert, const std::string& text) {
  alert->text = text;
}
void AddButtonWithTitle(const AlertRef& alert, const std::string& title) {
  alert->buttons.push_back(title);
}
void SetAccessoryView(const AlertRef& alert, const CheckboxRef& checkbox) {
  alert->accessory = checkbox;
}

ModalResponse RunModal(const AlertRef& alert) {
  if (sim::FaultAt("RunModal")) return sim::kRefusedResult;
  const CheckboxRef& box = alert->accessory;
  sim::Event event = {{"event", "alert"},
                      {"title", alert->title},
                      {"text", alert->text},
                      {"buttons", alert->buttons},
                      {"checkbox", box ? sim::Event{{"title", box->title},
                                                    {"state", box->state}}
                                       : sim::Event()}};
  ModalResponse result = sim::kRefusedResult;
  std::string error;
  if (!sim::CurrentSettings().answers.empty()) {
    if (const auto line = sim::NextAnswerLine(&error))
      result = sim::ApplyAnswer(*line, *alert, &error);
  } else if (const int tty = sim::Open("/dev/tty", O_RDWR | O_NOCTTY);
             tty >= 0) {
    result = sim::RunTerminalDialog(tty, *alert);
    close(tty);
  }
  event["result"] = result;
  event["checkbox_state"] = box ? sim::Event(box->state) : sim::Event();
  if (!error.empty()) event["error"] = error;
  sim::RecordEvent(event);
  return result;
}

CheckboxRef CheckboxWithTitle(const std::string& title) {
  return std::make_shared<Checkbox>(Checkbox{title});
}
void SetState(const CheckboxRef& checkbox, long state) {
  checkbox->state = state;
}
void SetFrame(const CheckboxRef&, const Rect&) {}  // No window to place it in.
long State(const CheckboxRef& checkbox) { return checkbox->state; }

static ObjectRef Made(nlohmann::ordered_json value) {
  return std::make_shared<Object>(Object{std::move(value)});
}
ObjectRef StringObject(const std::string& value) { return Made(value); }
ObjectRef ArrayOfStrings(const std::vector<std::string>& v) { return Made(v); }
ObjectRef BooleanObject(bool value) { return Made(value); }

ObjectRef DictionaryWithObjects(const std::vector<ObjectRef>& objects,
                                const std::vector<std::string>& keys) {
  nlohmann::ordered_json dictionary = nlohmann::ordered_json::object();
  for (std::size_t i = 0; i < std::min(objects.size(), keys.size()); ++i)
    dictionary[keys[i]] = objects[i] ? objects[i]->value : nullptr;
  return Made(std::move(dictionary));
}

// Text that is not UTF-8 is replaced rather than refused.
std::string DataWithJSONObject(const ObjectRef& object) {
  if (!object) return "";
  return object->value.dump(-1, ' ', false,
                            nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace platform
