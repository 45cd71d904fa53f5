// Small I/O helpers of the simulated Mac: plain system calls, retried when
// interrupted. Nothing here throws.
#ifndef TESVAR_PLATFORM_SIM_IO_H_
#define TESVAR_PLATFORM_SIM_IO_H_

#include <cerrno>
#include <cstddef>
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

// Writes |data| to |fd| and returns how many bytes went out. On a full
// non-blocking pipe, nothing goes out when nothing could at once, and a
// write begun waits a moment at most for room to finish.
std::size_t Write(int fd, std::string_view data);

// Reads |fd| to its end into |out|. Returns 0, or the error of the read that
// failed; EFBIG once more than |limit| bytes came (nothing more is read).
int ReadAll(int fd, std::size_t limit, std::string* out);

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_IO_H_
