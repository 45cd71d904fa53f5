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
// than a tool stuck before its first dialog, and a full one drops events
// rather than hold the tool up.
int EventLog() {
  if (event_fd == kNotOpened) {
    event_fd = -1;
    const std::string& path = CurrentSettings().events;
    if (!path.empty()) {
      // A reader that goes away must not end the tool, nor a file-size
      // limit that the log reaches: the write then fails with EPIPE or
      // EFBIG and the event is dropped. Children start with every signal at
      // its default, so none of them inherits this.
      signal(SIGPIPE, SIG_IGN);
      signal(SIGXFSZ, SIG_IGN);
      do {
        event_fd = open(
            path.c_str(),
            O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
            0644);
      } while (event_fd < 0 && errno == EINTR);
    }
  }
  return event_fd;
}

}  // namespace

Event MakeEvent(const std::string& kind) {
  Event event = Event::object();
  event["event"] = kind;
  return event;
}

std::string DumpJson(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false,
                    nlohmann::ordered_json::error_handler_t::replace);
}

void RecordEvent(const Event& event) {
  const int fd = EventLog();
  if (fd < 0) return;
  const std::string line = DumpJson(event) + "\n";
  const std::size_t written = Write(fd, line);
  // A line begun but not finished would run into the next one: the log
  // ends with it, so that no later event is glued to a broken line. A line
  // that could not be begun is simply dropped.
  if (written != 0 && written != line.size()) {
    close(fd);
    event_fd = -1;
  }
}

void CloseEventLog() {
  if (event_fd >= 0) close(event_fd);
  event_fd = kNotOpened;
}

}  // namespace sim
