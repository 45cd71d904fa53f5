// Runs a program on a system without process file descriptors, as under the
// seccomp filter of an older container runtime or under valgrind:
//
//   without-pidfds ERRNO CALLS PROGRAM [ARGUMENT...]
//
// ERRNO is ENOSYS or EPERM; CALLS names, separated by commas, the calls that
// fail with it: pidfd_open, pidfd_send_signal. The filter holds for PROGRAM
// and everything it starts. Exits 125, with a message, when it cannot be put
// in place.

#include <errno.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

#if defined(__x86_64__)
constexpr unsigned kNativeArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kNativeArch = AUDIT_ARCH_AARCH64;
#else
#error "without-pidfds knows the system call numbers of x86_64 and aarch64"
#endif

int Fail(const char* what) {
  std::fprintf(stderr, "without-pidfds: %s\n", what);
  return 125;
}

// The system call numbers named in |calls|; false for a name it does not
// know.
bool ParseCalls(const std::string& calls, std::vector<long>* numbers) {
  std::size_t start = 0;
  while (start <= calls.size()) {
    const std::size_t end = std::min(calls.find(',', start), calls.size());
    const std::string name = calls.substr(start, end - start);
    if (name == "pidfd_open") {
      numbers->push_back(SYS_pidfd_open);
    } else if (name == "pidfd_send_signal") {
      numbers->push_back(SYS_pidfd_send_signal);
    } else {
      return false;
    }
    start = end + 1;
  }
  return true;
}

// A filter that fails each of |numbers| with |error| for programs of this
// machine's own kind, and lets every other call through.
std::vector<sock_filter> Filter(const std::vector<long>& numbers, int error) {
  std::vector<sock_filter> filter = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kNativeArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
  };
  for (const long number : numbers) {
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K,
                              static_cast<unsigned>(number), 0, 1));
    filter.push_back(BPF_STMT(
        BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<unsigned>(error)));
  }
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  return filter;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 4)
    return Fail("usage: without-pidfds ENOSYS|EPERM CALLS PROGRAM [ARG...]");
  int error;
  if (std::strcmp(argv[1], "ENOSYS") == 0) {
    error = ENOSYS;
  } else if (std::strcmp(argv[1], "EPERM") == 0) {
    error = EPERM;
  } else {
    return Fail("the error must be ENOSYS or EPERM");
  }
  std::vector<long> numbers;
  if (!ParseCalls(argv[2], &numbers))
    return Fail("the calls are pidfd_open and pidfd_send_signal");
  std::vector<sock_filter> filter = Filter(numbers, error);
  const sock_fprog program = {static_cast<unsigned short>(filter.size()),
                              filter.data()};
  // Without privileges a filter may only be installed by a process that can
  // gain none (no set-user-ID program it starts would gain any either).
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
    return Fail("PR_SET_NO_NEW_PRIVS refused");
  if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
    return Fail("the seccomp filter was refused");
  // The filter is in place as asked, or the test would prove nothing.
  for (const long number : numbers) {
    errno = 0;
    const long result = number == SYS_pidfd_open
                            ? syscall(number, getpid(), 0)
                            : syscall(number, -1, 0, nullptr, 0);
    if (result != -1 || errno != error)
      return Fail("a call the filter should refuse got through");
  }
  execv(argv[3], argv + 3);
  return Fail("the program could not be started");
}
