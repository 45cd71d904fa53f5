#include "platform/sim/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>
#include <thread>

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

// The fields of /proc/PID/stat after the command name (field 3, the state,
// on); empty when the process is gone. The name may hold spaces and
// parentheses, so the fields follow the last ')'.
std::vector<std::string> StatFields(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)),
                         std::istreambuf_iterator<char>());
  const std::size_t paren = text.rfind(')');
  if (paren == std::string::npos) return {};
  std::istringstream in(text.substr(paren + 1));
  std::vector<std::string> fields;
  for (std::string field; in >> field;) fields.push_back(field);
  return fields;
}

// The process state letter, '\0' when the process is gone.
char ProcessState(pid_t pid) {
  const std::vector<std::string> fields = StatFields(pid);
  return fields.empty() ? '\0' : fields[0][0];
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

std::optional<uint64_t> ProcessStartTime(pid_t pid) {
  // The start time is field 22, the 20th after the name.
  const std::vector<std::string> fields = StatFields(pid);
  if (fields.size() < 20) return std::nullopt;
  const std::string& field = fields[19];
  uint64_t start = 0;
  const auto [end, error] =
      std::from_chars(field.data(), field.data() + field.size(), start);
  if (error != std::errc() || end != field.data() + field.size())
    return std::nullopt;
  return start;
}

Process::Process(pid_t pid, int pidfd, bool is_child, uint64_t start_time)
    : pid_(pid), pidfd_(pidfd), is_child_(is_child), start_time_(start_time) {
  Watched().push_back(this);
}

Process::~Process() {
  Unwatch(this);
  if (is_child_ && !HasExited()) {
    const pid_t pid = pid_;
    std::thread([pid] {
      int status;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  }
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

std::shared_ptr<Process> Process::Open(pid_t pid, uint64_t start_time) {
  const int pidfd = OpenPidfd(pid);
  // The start time read after the descriptor is open tells whether it holds
  // the process that was found, or one that took over its id since.
  if (ProcessStartTime(pid) != start_time) {
    if (pidfd >= 0) close(pidfd);
    return nullptr;
  }
  return std::shared_ptr<Process>(
      new Process(pid, pidfd, /*is_child=*/false, start_time));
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
    const char state = ProcessState(pid_);
    exited_ = state == '\0' || state == 'Z' || state == 'X' ||
              ProcessStartTime(pid_) != start_time_;
  }
  if (exited_) Unwatch(this);
  return exited_;
}

bool Process::Signal(int signal) {
  if (HasExited()) return false;
  if (pidfd_ >= 0) {
    return syscall(SYS_pidfd_send_signal, pidfd_, signal, nullptr, 0) == 0;
  }
  // Without a process descriptor only a child's id is safe to signal.
  return is_child_ && kill(pid_, signal) == 0;
}

void WaitForProcessesUntil(std::chrono::steady_clock::time_point deadline) {
  using std::chrono::steady_clock;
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
      return;
    }
    if (polls_by_hand) {
      bool changed = false;
      for (Process* process : std::vector<Process*>(Watched())) {
        if (process->pidfd_ < 0) changed |= process->HasExited();
      }
      if (changed) return;
    }
  }
}

}  // namespace sim
