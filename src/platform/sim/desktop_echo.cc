#include "platform/sim/desktop_echo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "platform/sim/io.h"
#include "platform/sim/session.h"
#include "platform/sim/terminal.h"

namespace sim {
namespace {

constexpr char kSettingsScheme[] = "x-apple.systempreferences:";
// What one call reads of the log at most: the requests since the last
// dialog take a few hundred bytes.
constexpr std::size_t kMaxRead = 1 << 20;

// A member as text: a string as it is, anything else as JSON, nothing for
// none. A line of the log may be anything: nothing here throws.
std::string Member(const Event& event, const char* key) {
  const auto found = event.find(key);
  if (found == event.end()) return "";
  return found->is_string()
             ? found->get<std::string>()
             : found->dump(-1, ' ', false, Event::error_handler_t::replace);
}

bool IsTrue(const Event& event, const char* key) {
  const auto found = event.find(key);
  return found != event.end() && *found == true;
}

// |event| as what was asked, or nothing when it asks nothing of the
// desktop.
std::optional<std::string> Request(const Event& event) {
  if (!event.is_object()) return std::nullopt;
  const std::string kind = Member(event, "event");
  std::string asked;
  if (kind == "open-url") {
    const std::string url = Member(event, "url");
    const std::size_t query = url.find('?');
    if (!url.starts_with(kSettingsScheme)) {
      asked.append("open ").append(url);
    } else {
      asked.append("open System Settings at ")
          .append(query == std::string::npos ? url : url.substr(query + 1));
    }
  } else if (kind == "open-app") {
    asked.append("open ")
        .append(Member(event, "path"))
        .append(IsTrue(event, "brought_to_front")
                    ? " (it ran already: brought to the front)"
                : IsTrue(event, "started") ? " (started)"
                                           : " (not started)");
  } else if (kind == "reveal") {
    asked.append("show");
    const auto paths = event.find("paths");
    if (paths != event.end() && paths->is_array()) {
      for (const Event& path : *paths)
        asked.append(" ").append(path.is_string() ? path.get<std::string>()
                                                  : path.dump());
    }
    asked.append(" in Finder");
  } else {
    return std::nullopt;
  }
  return asked;
}

// The log read at the last call, held so that its identity stays its own,
// and where it ended then.
int held = -1;
off_t logged_to = 0;

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The lines added to the log at |path| since the last call, whole lines
// only: an unended one is read at the next call. None at the first call,
// nor when the path names another file than at the last: its end is noted.
std::string NewLogLines(const std::string& path) {
  struct stat named {
  }, current{};
  // A FIFO is never opened: its lines are its reader's.
  if (stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return "";
  if (held < 0 || fstat(held, &current) != 0 || !SameFile(named, current)) {
    if (held >= 0) close(held);
    held = RetryOnEintr(
        [&] { return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); });
    if (held >= 0 && fstat(held, &current) == 0 && S_ISREG(current.st_mode)) {
      logged_to = current.st_size;
    } else if (held >= 0) {
      close(held);
      held = -1;
    }
    return "";
  }
  // A log cut short is read from its new end.
  logged_to = std::min(logged_to, current.st_size);
  std::string read;
  if (lseek(held, logged_to, SEEK_SET) == logged_to)
    ReadAll(held, kMaxRead, &read);
  read.resize(read.rfind('\n') + 1);  // Empty when no line has ended.
  logged_to += static_cast<off_t>(read.size());
  return read;
}

}  // namespace

std::string DesktopEchoLine(const std::vector<Event>& events) {
  std::string asked;
  for (const Event& event : events) {
    const std::optional<std::string> request = Request(event);
    if (!request) continue;
    if (!asked.empty()) asked += "; ";
    asked += *request;
  }
  if (asked.empty()) return "";
  return std::string("(Asked of the desktop: ").append(asked).append(".)");
}

void EchoDesktopRequests(int tty) {
  const std::string& path = CurrentSettings().events;
  if (path.empty()) return;
  const std::string read = NewLogLines(path);
  std::vector<Event> events;
  for (std::size_t from = 0, end; from < read.size(); from = end + 1) {
    end = read.find('\n', from);
    events.push_back(
        Event::parse(read.substr(from, end - from), nullptr, false));
  }
  const std::string line = DesktopEchoLine(events);
  if (line.empty()) return;
  Write(tty, "\n");  // A blank line between the answer and what it did.
  Write(tty, Wrapped(line, LineWidthOf(tty), 2));
}

}  // namespace sim
