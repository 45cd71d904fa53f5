#include "platform/sim/events.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/sim/io.h"
#include "platform/sim/session.h"

namespace sim {
namespace {

constexpr int kNotOpened = -2;
int event_fd = kNotOpened;

int EventLog() {
  if (event_fd == kNotOpened) {
    event_fd = -1;
    const std::string& path = CurrentSettings().events;
    if (!path.empty()) {
      do {
        event_fd =
            open(path.c_str(),
                 O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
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
  Write(fd, DumpJson(event) + "\n");
}

void CloseEventLog() {
  if (event_fd >= 0) close(event_fd);
  event_fd = kNotOpened;
}

}  // namespace sim
