// The simulated Mac's I/O: system calls retried when interrupted, whole
// writes and reads, and the descriptors its files are opened with. Nothing
// here throws.
#ifndef TESVAR_PLATFORM_SIM_IO_H_
#define TESVAR_PLATFORM_SIM_IO_H_

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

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

// Where a descriptor of the session's stands before its first open.
inline constexpr int kNotOpened = -2;

// open(2), close-on-exec, files made 0644, retried when interrupted.
inline int OpenCloexec(const char* path, int flags) {
  return RetryOnEintr([&] { return open(path, flags | O_CLOEXEC, 0644); });
}

// Closes |fd| if open, and marks it not opened.
inline void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = kNotOpened;
}

// The next line of |fd|, a byte at a time to take nothing after it, at
// most |limit| + 1 bytes; absent at the end (errno 0).
inline std::optional<std::string> ReadLine(int fd, std::size_t limit) {
  std::string line;
  for (char c; line.size() <= limit; line += c) {
    const ssize_t n = RetryOnEintr([&] { return read(fd, &c, 1); });
    if (n == 0) errno = 0;
    if (n <= 0) return line.empty() ? std::nullopt : std::optional(line);
    if (c == '\n') break;
  }
  return line;
}

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_IO_H_
