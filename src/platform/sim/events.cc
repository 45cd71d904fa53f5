// The simulated Mac's event log: one JSON object a line for every request
// made of the desktop.

#include "platform/sim/events.h"

#include <signal.h>

#include "platform/sim/io.h"
#include "platform/sim/session.h"

namespace sim {
namespace {

int event_fd = kNotOpened;

}  // namespace

void RecordEvent(const Event& event) {
  const std::string& path = CurrentSettings().events;
  if (event_fd == kNotOpened && !path.empty()) {
    // A reader gone or a file-size limit reached drops the event (EPIPE,
    // EFBIG) and does not end the tool; children get default signals.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    // A FIFO with no reader gives no log, not a tool stuck at the open.
    event_fd =
        OpenCloexec(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK);
  }
  if (event_fd >= 0)
    Write(event_fd,
          event.dump(-1, ' ', false, Event::error_handler_t::replace) + "\n");
}

void CloseEventLog() { CloseFd(event_fd); }
}  // namespace sim
