#include "platform/sim/events.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/sim/io.h"
#include "platform/sim/session.h"

namespace sim {
namespace {

constexpr int kNotOpened = -2;
int event_fd = kNotOpened;

// Opens the log without waiting: a FIFO with no reader gives no log rather
// than a tool stuck before its first dialog. A reader that goes away, or a
// file-size limit that the log reaches, must not end the tool: the write
// fails with EPIPE or EFBIG instead and the event is dropped. Children
// start with every signal at its default, so none of them inherits this.
int OpenEventLog(const std::string& path) {
  if (path.empty()) return -1;
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  int fd;
  while ((fd = open(path.c_str(),
                    O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK,
                    0644)) < 0 &&
         errno == EINTR) {
  }
  return fd;
}

}  // namespace

Event MakeEvent(const std::string& kind) { return {{"event", kind}}; }

void RecordEvent(const Event& event) {
  if (event_fd == kNotOpened) event_fd = OpenEventLog(CurrentSettings().events);
  if (event_fd < 0) return;
  Write(event_fd,
        event.dump(-1, ' ', false, Event::error_handler_t::replace) + "\n");
}

void CloseEventLog() {
  if (event_fd >= 0) close(event_fd);
  event_fd = kNotOpened;
}

}  // namespace sim
