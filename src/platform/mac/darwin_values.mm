// The values of Darwin's C interface that the macOS side hands the kernel or
// reads back, pinned at compile time. On a Mac they hold by construction;
// the Linux build check compiles this file against the C headers it is given,
// and a C library other than Darwin's (glibc's, which the check once used)
// would compile every call with its own numbers and layouts and link
// cleanly. The numbers are XNU's: bsd/sys/fcntl.h, bsd/sys/errno.h and
// bsd/sys/stat.h (struct stat with 64-bit inodes, the only one on 64-bit
// Arm).
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <wchar.h>

#include <cstddef>

// OpenFolder's flags: Linux's on 64-bit Arm are 0x8000, 0x4000 and 0x80000.
static_assert(O_RDONLY == 0x0000);
static_assert(O_NONBLOCK == 0x0004);
static_assert(O_NOFOLLOW == 0x0100);
static_assert(O_DIRECTORY == 0x100000);
static_assert(O_CLOEXEC == 0x1000000);
// IdentityAtPath's flag and folder, which Linux has not or numbers otherwise
// (its AT_FDCWD is -100).
static_assert(AT_SYMLINK_NOFOLLOW_ANY == 0x0800);
static_assert(AT_FDCWD == -2);
// PathOfFolder's command, which Linux has not.
static_assert(F_GETPATH == 50);
// What a look at a path tells from nothing there: Linux's ELOOP is 40,
// Darwin's EMSGSIZE.
static_assert(ENOENT == 2);
static_assert(ENOTDIR == 20);
static_assert(ELOOP == 62);
static_assert(EINTR == 4);
// What fstatat fills in: 128 bytes on Linux, st_mode at offset 16.
static_assert(sizeof(struct stat) == 144);
static_assert(offsetof(struct stat, st_mode) == 4);
static_assert(sizeof(mode_t) == 2);
static_assert(S_IFMT == 0170000 && S_IFREG == 0100000 && S_IFDIR == 0040000);
// What libc++, whose headers are not Apple's here, lays out over libSystem's
// types: a std::mutex is a pthread_mutex_t (48 bytes on Linux), a stream's
// conversion state an mbstate_t (8 bytes on Linux).
static_assert(sizeof(pthread_mutex_t) == 64);
static_assert(sizeof(mbstate_t) == 128);
