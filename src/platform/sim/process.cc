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
#include <charconv>
#include <string_view>

#include "platform/sim/io.h"

extern char** environ;

namespace sim {
namespace {

// Processes whose exit ends a run-loop slice early.
std::vector<Process*>& Watched() {
  static std::vector<Process*> watched;
  return watched;
}

void Unwatch(Process* process) {
  auto& watched = Watched();
  watched.erase(std::remove(watched.begin(), watched.end(), process),
                watched.end());
}

int OpenPidfd(pid_t pid) {
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

bool IsReadable(int fd) {
  pollfd entry{fd, POLLIN, 0};
  int n;
  do {
    n = poll(&entry, 1, 0);
  } while (n < 0 && errno == EINTR);
  return n > 0;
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

// Field |index| (counted from 0 at the state) of the fields that follow the
// command name, which may hold spaces and parentheses: they follow its last
// ')'. Empty when there are not that many.
std::string_view StatField(std::string_view text, std::size_t index) {
  const std::size_t paren = text.rfind(')');
  if (paren == std::string_view::npos) return {};
  std::size_t pos = paren + 1;
  for (std::size_t field = 0;; ++field) {
    pos = text.find_first_not_of(' ', pos);
    if (pos == std::string_view::npos) return {};
    const std::size_t end = std::min(text.find(' ', pos), text.size());
    if (field == index) return text.substr(pos, end - pos);
    pos = end;
  }
}

// The whole of |text| as a decimal number.
bool ParseNumber(std::string_view text, uint64_t* number) {
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), *number);
  return !text.empty() && error == std::errc() &&
         end == text.data() + text.size();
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

}  // namespace

void RestoreChildSignal() { signal(SIGCHLD, SIG_DFL); }

Lookup ReadProcessStat(pid_t pid, ProcessStat* stat) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == ENOENT ? Lookup::kGone : Lookup::kUnknown;
  // A process reaped after the open makes the read fail with ESRCH.
  std::string text;
  const int error = ReadAll(fd, 4096, &text);
  close(fd);
  if (error == ESRCH) return Lookup::kGone;
  if (error != 0) return Lookup::kUnknown;
  // The number of threads is field 20 of the file and the start time field
  // 22: the 18th and the 20th after the name.
  const std::string_view state = StatField(text, 0);
  uint64_t threads = 0;
  uint64_t ticks = 0;
  if (state.size() != 1 || !ParseNumber(StatField(text, 17), &threads) ||
      !ParseNumber(StatField(text, 19), &ticks))
    return Lookup::kUnknown;
  stat->state = state[0];
  stat->threads = threads;
  stat->start_time = ticks;
  return Lookup::kFound;
}

bool HasEnded(const ProcessStat& stat) {
  return (stat.state == 'Z' || stat.state == 'X') && stat.threads <= 1;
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

Process::Process(pid_t pid, int pidfd, bool is_child, uint64_t start_time)
    : pid_(pid), pidfd_(pidfd), is_child_(is_child), start_time_(start_time) {
  Watched().push_back(this);
}

Process::~Process() {
  Unwatch(this);
  // Not awaited: a later slice or start reaps it. No thread is started for
  // it, so that releasing a child never depends on the system having room
  // for one.
  if (is_child_ && !HasExited()) Abandon(pid_);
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
  const int pidfd = OpenPidfd(pid);
  return std::shared_ptr<Process>(
      new Process(pid, pidfd, /*is_child=*/true, 0));
}

Lookup Process::Open(pid_t pid, uint64_t start_time,
                     std::shared_ptr<Process>* process) {
  const int pidfd = OpenPidfd(pid);
  if (pidfd < 0 && errno == ESRCH) return Lookup::kGone;
  // Without a descriptor (none to spare) the process is watched through
  // /proc. The start time read after the descriptor is open tells whether it
  // holds the process that was found, or one that took over its id since.
  ProcessStat stat;
  const Lookup found = ReadProcessStat(pid, &stat);
  if (found != Lookup::kFound || stat.start_time != start_time) {
    if (pidfd >= 0) close(pidfd);
    return found == Lookup::kUnknown ? Lookup::kUnknown : Lookup::kGone;
  }
  process->reset(new Process(pid, pidfd, /*is_child=*/false, start_time));
  return Lookup::kFound;
}

bool Process::HasExited() {
  if (exited_) return true;
  if (is_child_) {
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
  } else if (pidfd_ >= 0) {
    exited_ = IsReadable(pidfd_);
  } else {
    // kUnknown is never taken for an exit: a quit is not confirmed on a
    // guess.
    exited_ = LookUpById() == Lookup::kGone;
  }
  if (exited_) Unwatch(this);
  return exited_;
}

Lookup Process::LookUpById() const {
  ProcessStat stat;
  const Lookup found = ReadProcessStat(pid_, &stat);
  if (found != Lookup::kFound) return found;
  return stat.start_time != start_time_ || HasEnded(stat) ? Lookup::kGone
                                                          : Lookup::kFound;
}

bool Process::Signal(int signal) {
  if (HasExited()) return false;
  if (pidfd_ >= 0 &&
      syscall(SYS_pidfd_send_signal, pidfd_, signal, nullptr, 0) == 0)
    return true;
  if (pidfd_ >= 0 && errno == ESRCH) return false;
  // No child is reaped but here, so a child's id stays its own. Another
  // process's id may have passed to a newer process since it was found:
  // /proc confirms that it has not, by the start time, just before the
  // signal goes.
  if (!is_child_ && LookUpById() != Lookup::kFound) return false;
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
    std::vector<pollfd> fds;
    std::vector<Process*> owners;
    bool polls_by_hand = false;
    for (Process* process : Watched()) {
      if (process->pidfd_ >= 0) {
        fds.push_back({process->pidfd_, POLLIN, 0});
        owners.push_back(process);
      } else {
        polls_by_hand = true;
      }
    }
    auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(left);
    // Processes without a descriptor are looked at every few milliseconds.
    if (polls_by_hand) wait = std::min(wait, std::chrono::nanoseconds(5000000));
    const timespec timeout{static_cast<time_t>(wait.count() / 1000000000),
                           static_cast<long>(wait.count() % 1000000000)};
    const int n = ppoll(fds.data(), fds.size(), &timeout, nullptr);
    if (n < 0 && errno == EINTR) continue;
    // An exit seen through a descriptor ends the slice; so does an error,
    // rather than a spin.
    if (n != 0) {
      for (std::size_t i = 0; n > 0 && i < fds.size(); ++i) {
        if (fds[i].revents != 0) owners[i]->HasExited();
      }
      ++slices.ended_early;
      return;
    }
    if (polls_by_hand) {
      bool changed = false;
      for (Process* process : std::vector<Process*>(Watched())) {
        if (process->pidfd_ < 0) changed |= process->HasExited();
      }
      if (changed) {
        ++slices.ended_early;
        return;
      }
    }
  }
}

}  // namespace sim
