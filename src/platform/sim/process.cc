#include "platform/sim/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

extern char** environ;

namespace sim {
namespace {

struct Watched {
  int fd;
  Process* child;  // Null for another process's descriptor.
};

// Never destroyed: a process that is still held when the tool exits would
// unwatch itself from a list already gone.
std::vector<Watched>& WatchList() {
  static auto* watched = new std::vector<Watched>;
  return *watched;
}

// Children released while still running, to be reaped once they exit. A
// fixed array, so that releasing one never needs memory; should it ever
// fill, a further child is collected by the system when the tool exits.
std::array<pid_t, 256> abandoned{};
std::size_t abandoned_count = 0;

SliceCounts slices;

void Abandon(pid_t pid) {
  if (abandoned_count < abandoned.size()) abandoned[abandoned_count++] = pid;
}

class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawnattr_init(&attr_);
    posix_spawn_file_actions_init(&actions_);
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attr_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  posix_spawnattr_t attr_;
  posix_spawn_file_actions_t actions_;
};

// Puts SIGCHLD back to its default, so that children's statuses can be read
// even when the tool was started with SIGCHLD ignored.
void RestoreChildSignal() { signal(SIGCHLD, SIG_DFL); }

}  // namespace

int OpenPidfd(pid_t pid) {
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

void Watch(int fd, Process* child) {
  if (fd >= 0) WatchList().push_back({fd, child});
}

void Unwatch(int fd) {
  std::erase_if(WatchList(), [fd](const Watched& w) { return w.fd == fd; });
}

void ReapAbandonedChildren() {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < abandoned_count; ++i) {
    pid_t done;
    do {
      done = waitpid(abandoned[i], nullptr, WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done == 0) abandoned[kept++] = abandoned[i];  // Still running.
  }
  abandoned_count = kept;
}

Process::Process(pid_t pid, int pidfd) : pid_(pid), pidfd_(pidfd) {
  Watch(pidfd_, this);
}

Process::~Process() {
  Unwatch(pidfd_);
  // Not awaited: a later slice or start reaps it. No thread is started for
  // it, so that releasing a child never depends on the system having room
  // for one.
  if (!HasExited()) Abandon(pid_);
  if (pidfd_ >= 0) close(pidfd_);
}

std::shared_ptr<Process> Process::Spawn(const std::string& executable,
                                        const std::vector<std::string>& args,
                                        const SpawnOptions& options) {
  SpawnSetup setup;
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&setup.attr_, &signals);
  sigfillset(&signals);
  posix_spawnattr_setsigdefault(&setup.attr_, &signals);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (options.detach) {
    flags |= POSIX_SPAWN_SETSID;
    posix_spawn_file_actions_addopen(&setup.actions_, 0, "/dev/null", O_RDONLY,
                                     0);
  }
  posix_spawnattr_setflags(&setup.attr_, flags);
  if (options.output_to_null) {
    posix_spawn_file_actions_addopen(&setup.actions_, 1, "/dev/null", O_WRONLY,
                                     0);
    posix_spawn_file_actions_addopen(&setup.actions_, 2, "/dev/null", O_WRONLY,
                                     0);
  }
  posix_spawn_file_actions_addclosefrom_np(&setup.actions_, 3);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(executable.c_str()));
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  RestoreChildSignal();
  ReapAbandonedChildren();
  pid_t pid;
  if (posix_spawn(&pid, executable.c_str(), &setup.actions_, &setup.attr_,
                  argv.data(), environ) != 0) {
    return nullptr;
  }
  // The child cannot be reaped by anyone else, so its id stays its own.
  return std::shared_ptr<Process>(new Process(pid, OpenPidfd(pid)));
}

bool Process::HasExited() {
  if (exited_) return true;
  int status;
  pid_t done;
  do {
    done = waitpid(pid_, &status, WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done == pid_) {
    wait_status_ = status;
    exited_ = true;
  } else if (done < 0) {
    exited_ = true;  // Reaped elsewhere: gone, with its status unknown.
  }
  if (exited_) Unwatch(pidfd_);
  return exited_;
}

bool Process::Signal(int signal) {
  if (HasExited()) return false;
  if (pidfd_ >= 0 &&
      syscall(SYS_pidfd_send_signal, pidfd_, signal, nullptr, 0) == 0)
    return true;
  return kill(pid_, signal) == 0;
}

SliceCounts Slices() { return slices; }

void WaitForProcessesUntil(std::chrono::steady_clock::time_point deadline) {
  using std::chrono::steady_clock;
  ++slices.run;
  ReapAbandonedChildren();
  for (;;) {
    const auto left = deadline - steady_clock::now();
    if (left <= steady_clock::duration::zero()) return;
    const std::vector<Watched> watched = WatchList();
    std::vector<pollfd> fds;
    for (const Watched& w : watched) fds.push_back({w.fd, POLLIN, 0});
    const auto wait =
        std::chrono::duration_cast<std::chrono::nanoseconds>(left);
    const timespec timeout{static_cast<time_t>(wait.count() / 1000000000),
                           static_cast<long>(wait.count() % 1000000000)};
    const int n = ppoll(fds.data(), fds.size(), &timeout, nullptr);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) continue;  // The date has come, or will be seen to.
    // An exit ends the slice; so does an error, rather than a spin.
    for (std::size_t i = 0; n > 0 && i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      if (watched[i].child) {
        watched[i].child->HasExited();
      } else {
        Unwatch(watched[i].fd);
      }
    }
    ++slices.ended_early;
    return;
  }
}

}  // namespace sim
