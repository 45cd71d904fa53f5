#include "platform/sim/io.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>

namespace sim {

std::size_t Write(int fd, std::string_view data) {
  std::size_t written = 0;
  while (written < data.size()) {
    const ssize_t n = RetryOnEintr([&] {
      return write(fd, data.data() + written, data.size() - written);
    });
    if (n > 0) {
      written += static_cast<std::size_t>(n);
      continue;
    }
    pollfd room{fd, POLLOUT, 0};
    if (n == 0 || errno != EAGAIN || written == 0 ||
        RetryOnEintr([&] { return poll(&room, 1, 500); }) <= 0)
      break;
  }
  return written;
}

int ReadAll(int fd, std::size_t limit, std::string* out) {
  out->clear();
  char buffer[16384];
  while (out->size() <= limit) {
    // One byte past the limit is enough to tell that there was more.
    const std::size_t want = std::min(sizeof buffer, limit + 1 - out->size());
    const ssize_t n = RetryOnEintr([&] { return read(fd, buffer, want); });
    if (n <= 0) return n == 0 ? 0 : errno;
    out->append(buffer, static_cast<std::size_t>(n));
  }
  return EFBIG;
}

}  // namespace sim
