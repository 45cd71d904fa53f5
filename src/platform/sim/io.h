// The simulated Mac's I/O: system calls retried when interrupted, and its
// Info.plist reader (files.cc). Nothing here throws.
#ifndef TESVAR_PLATFORM_SIM_IO_H_
#define TESVAR_PLATFORM_SIM_IO_H_

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "platform/folder.h"

namespace sim {

// |call|'s result, called again for as long as a signal interrupts it.
template <typename Call>
auto RetryOnEintr(Call call) {
  decltype(call()) result;
  do result = call();
  while (result == -1 && errno == EINTR);
  return result;
}

// Writes |data| to |fd|: how many bytes went out. On a full non-blocking
// pipe, none when none could at once; a write begun waits 0.5 s for room.
inline std::size_t Write(int fd, std::string_view data) {
  std::size_t written = 0;
  while (written < data.size()) {
    const ssize_t n = RetryOnEintr([&] {
      return write(fd, data.data() + written, data.size() - written);
    });
    pollfd room{fd, POLLOUT, 0};
    if (n > 0)
      written += static_cast<std::size_t>(n);
    else if (n == 0 || errno != EAGAIN || written == 0 ||
             RetryOnEintr([&] { return poll(&room, 1, 500); }) <= 0)
      break;
  }
  return written;
}

// Reads |fd| to its end into |out|: 0, the failed read's error, or EFBIG
// past |limit| bytes.
inline int ReadAll(int fd, std::size_t limit, std::string* out) {
  out->clear();
  char buffer[16384];
  while (out->size() <= limit) {
    const std::size_t want = std::min(sizeof buffer, limit + 1 - out->size());
    const ssize_t n = RetryOnEintr([&] { return read(fd, buffer, want); });
    if (n <= 0) return n == 0 ? 0 : errno;
    out->append(buffer, static_cast<std::size_t>(n));
  }
  return EFBIG;
}

using platform::kMaxInfoPlistBytes;  // The one size limit: platform/folder.h.

// Most dictionaries and arrays a list may hold (files.cc says why).
inline constexpr std::size_t kMaxPlistContainers = 1000;

// The string under |key| in the list |data|'s top dictionary, within limits.
std::optional<std::string> TopLevelString(std::string_view data,
                                          const char* key);
// The same of the regular file |path| from |dirfd|; a FIFO is not waited on.
std::optional<std::string> InfoPlistStringAt(int dirfd, const std::string& path,
                                             const char* key);

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_IO_H_
