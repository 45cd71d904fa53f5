// The simulated Mac's modal alerts: answered from a script, or drawn on the
// terminal, or closed at once; each logged with its answer.

#include "platform/dialog.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/sim/answers.h"
#include "platform/sim/events.h"
#include "platform/sim/faults.h"
#include "platform/sim/io.h"
#include "platform/sim/objects.h"
#include "platform/sim/session.h"
#include "platform/sim/terminal.h"

namespace platform {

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
  } else if (const int tty = sim::OpenCloexec("/dev/tty", O_RDWR | O_NOCTTY);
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

}  // namespace platform
