// Dialogs on the simulated Mac: answered from the answers file, else on the
// terminal, else closed at once. Every dialog is logged when it closes.

#include "platform/dialog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/sim/answers.h"
#include "platform/sim/events.h"
#include "platform/sim/faults.h"
#include "platform/sim/objects.h"
#include "platform/sim/session.h"
#include "platform/sim/terminal.h"

namespace platform {
namespace {

long Toggled(long state) {
  return state == kControlStateValueOn ? kControlStateValueOff
                                       : kControlStateValueOn;
}

// Applies the next scripted answer. Returns the result and the reason when
// the answer was refused.
ModalResponse AnswerFromScript(const Alert& alert, std::string* error) {
  const std::optional<std::string> line = sim::NextAnswerLine(error);
  if (!line) return sim::kRefusedResult;
  const sim::Answer answer =
      sim::ParseAnswer(*line, alert.buttons, alert.accessory != nullptr);
  if (!answer.error.empty()) {
    *error = answer.error;
    return sim::kRefusedResult;
  }
  // Only the parity of the clicks matters.
  if (alert.accessory && answer.toggles % 2 == 1)
    alert.accessory->state = Toggled(alert.accessory->state);
  return answer.result;
}

int OpenTerminal() {
  int fd;
  do {
    fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

ModalResponse AnswerOnTerminal(int tty, const Alert& alert) {
  sim::TerminalDialog dialog;
  dialog.title = alert.title;
  dialog.text = alert.text;
  dialog.buttons = alert.buttons;
  if (alert.accessory) {
    dialog.has_checkbox = true;
    dialog.checkbox_title = alert.accessory->title;
    dialog.checkbox_ticked = alert.accessory->state == kControlStateValueOn;
  }
  const ModalResponse result = sim::RunTerminalDialog(tty, &dialog);
  if (alert.accessory && dialog.checkbox_ticked !=
                             (alert.accessory->state == kControlStateValueOn)) {
    alert.accessory->state = Toggled(alert.accessory->state);
  }
  return result;
}

sim::Event CheckboxAsShown(const Alert& alert) {
  if (!alert.accessory) return nullptr;
  return {{"title", alert.accessory->title}, {"state", alert.accessory->state}};
}

}  // namespace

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
  sim::Event event = sim::MakeEvent("alert");
  event["title"] = alert->title;
  event["text"] = alert->text;
  event["buttons"] = alert->buttons;
  event["checkbox"] = CheckboxAsShown(*alert);

  ModalResponse result = sim::kRefusedResult;
  std::string error;
  if (!sim::CurrentSettings().answers.empty()) {
    result = AnswerFromScript(*alert, &error);
  } else if (const int tty = OpenTerminal(); tty >= 0) {
    result = AnswerOnTerminal(tty, *alert);
    close(tty);
  }

  event["result"] = result;
  event["checkbox_state"] =
      alert->accessory ? sim::Event(alert->accessory->state) : nullptr;
  if (!error.empty()) event["error"] = error;
  sim::RecordEvent(event);
  return result;
}

CheckboxRef CheckboxWithTitle(const std::string& title) {
  auto checkbox = std::make_shared<Checkbox>();
  checkbox->title = title;
  return checkbox;
}

void SetState(const CheckboxRef& checkbox, long state) {
  checkbox->state = state;
}

void SetFrame(const CheckboxRef& checkbox, const Rect& frame) {
  checkbox->frame = frame;
}

long State(const CheckboxRef& checkbox) { return checkbox->state; }

}  // namespace platform
