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

// Writes |data| to |fd| and returns how many bytes went out. On a full
// non-blocking pipe, nothing goes out when nothing could at once, and a
// write begun waits half a second at most for room to finish.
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

// Reads |fd| to its end into |out|. Returns 0, or the error of the read that
// failed; EFBIG once more than |limit| bytes came (nothing more is read).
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

// The string under |key| in the top-level dictionary of the list |data|:
// absent when there is none there, or |data| breaks a limit (files.cc).
std::optional<std::string> TopLevelString(std::string_view data,
                                          const char* key);
// The same of the regular file at |path| from the folder |dirfd|, links
// followed; a FIFO is opened without waiting, and not read.
std::optional<std::string> InfoPlistStringAt(int dirfd, const std::string& path,
                                             const char* key);

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_IO_H_
