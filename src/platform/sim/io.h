// Small I/O helpers of the simulated Mac: plain system calls, retried when
// interrupted. Nothing here throws.
#ifndef TESVAR_PLATFORM_SIM_IO_H_
#define TESVAR_PLATFORM_SIM_IO_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace sim {

// Writes |data| to |fd|, retrying interrupted and short writes, and returns
// how many bytes went out. On a descriptor that would block (a full pipe
// opened non-blocking) it returns at once when nothing has gone out yet, and
// waits a moment at most for room to finish what it began.
std::size_t Write(int fd, std::string_view data);

// Reads |fd| to its end into |out|. Returns 0, or the error of the read that
// failed; EFBIG once more than |limit| bytes came.
int ReadAll(int fd, std::size_t limit, std::string* out);

// Reads |fd| into |out| up to its end or until |limit| bytes have come,
// whichever is first; nothing beyond |limit| is read. Returns 0, or the
// error of the read that failed.
int ReadUpTo(int fd, std::size_t limit, std::string* out);

// Opens the regular file at |path|, relative to the folder |dirfd|
// (AT_FDCWD for the working folder or an absolute path), for reading;
// links are followed. Anything but a regular file is refused before it is
// opened, so that a FIFO is never opened for reading, and the open itself
// does not wait either, should the file be replaced by one in between.
// Returns the descriptor (close-on-exec), or -1 with |*error| set.
int OpenRegularFileAt(int dirfd, const std::string& path, int* error);

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_IO_H_
