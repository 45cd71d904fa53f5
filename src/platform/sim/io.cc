#include "platform/sim/io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace sim {
namespace {

// How long a write waits for room to finish a line it has begun.
constexpr int kMaxStallMs = 500;

// Waits until |fd| takes more bytes or |timeout_ms| has passed.
bool WaitUntilWritable(int fd, int timeout_ms) {
  pollfd entry{fd, POLLOUT, 0};
  int n;
  do {
    n = poll(&entry, 1, timeout_ms);
  } while (n < 0 && errno == EINTR);
  return n > 0 && (entry.revents & POLLOUT) != 0;
}

}  // namespace

std::size_t Write(int fd, std::string_view data) {
  std::size_t written = 0;
  while (written < data.size()) {
    const ssize_t n = write(fd, data.data() + written, data.size() - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    const bool would_block = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    if (!would_block || written == 0 || !WaitUntilWritable(fd, kMaxStallMs))
      break;
  }
  return written;
}

int ReadUpTo(int fd, std::size_t limit, std::string* out) {
  out->clear();
  char buffer[16384];
  while (out->size() < limit) {
    const std::size_t want = std::min(sizeof buffer, limit - out->size());
    const ssize_t n = read(fd, buffer, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    out->append(buffer, static_cast<std::size_t>(n));
  }
  return 0;
}

int ReadAll(int fd, std::size_t limit, std::string* out) {
  // One byte past the limit is enough to tell that there was more.
  const int error = ReadUpTo(fd, limit + 1, out);
  if (error != 0) return error;
  return out->size() > limit ? EFBIG : 0;
}

int OpenRegularFileAt(int dirfd, const std::string& path, int* error) {
  struct stat st;
  if (fstatat(dirfd, path.c_str(), &st, 0) != 0) {
    *error = errno;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = EINVAL;
    return -1;
  }
  int fd;
  do {
    fd = openat(dirfd, path.c_str(),
                O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = EINVAL;
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace sim
