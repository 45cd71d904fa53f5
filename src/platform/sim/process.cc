#include "platform/sim/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace sim {
namespace {

// Every child until it has been reaped. Never destroyed: the apps the
// workspace opened are left running when the tool exits.
std::vector<std::shared_ptr<Process>>& Children() {
  static auto* children = new std::vector<std::shared_ptr<Process>>;
  return *children;
}

// Never destroyed: a running application released as the tool exits
// unwatches itself from it.
std::vector<int>& WatchList() {
  static auto* watched = new std::vector<int>;
  return *watched;
}

SliceCounts slices;

}  // namespace

std::shared_ptr<Process> Process::Spawn(const std::string& executable,
                                        const std::vector<std::string>& args,
                                        const SpawnOptions& options) {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_init(&actions);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attr, &signals);
  sigfillset(&signals);
  posix_spawnattr_setsigdefault(&attr, &signals);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                               (options.detach ? POSIX_SPAWN_SETSID : 0));
  if (options.detach)
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  for (int fd = 1; options.output_to_null && fd <= 2; ++fd)
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  std::vector<char*> argv{const_cast<char*>(executable.c_str())};
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // SIGCHLD back at its default, so that children's statuses can be read
  // even when the tool was started with it ignored.
  signal(SIGCHLD, SIG_DFL);
  pid_t pid;
  const int error = posix_spawn(&pid, executable.c_str(), &actions, &attr,
                                argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return nullptr;
  RunningChildren();
  Children().push_back(std::make_shared<Process>(pid, OpenPidfd(pid)));
  return Children().back();
}

Process::~Process() {
  if (pidfd_ >= 0) close(pidfd_);
}

bool Process::HasExited() {
  int status;
  if (!exited_) {
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) wait_status_ = status;
    exited_ = done != 0;  // Below 0: reaped elsewhere, its status unknown.
  }
  return exited_;
}

bool Process::Signal(int signal) {
  return !HasExited() && kill(pid_, signal) == 0;
}

std::vector<std::shared_ptr<Process>> RunningChildren() {
  std::erase_if(Children(),
                [](const auto& child) { return child->HasExited(); });
  return Children();
}

void ForgetLaunches() {
  for (const std::shared_ptr<Process>& child : Children())
    child->identifier = child->resolved = child->bundle = "";
}

int OpenPidfd(pid_t pid) {
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

void Watch(int pidfd) {
  if (pidfd >= 0) WatchList().push_back(pidfd);
}

void Unwatch(int pidfd) { std::erase(WatchList(), pidfd); }

SliceCounts Slices() { return slices; }

void WaitForProcessesUntil(std::chrono::steady_clock::time_point deadline) {
  ++slices.run;
  std::vector<pollfd> fds;
  for (const std::shared_ptr<Process>& child : RunningChildren())
    fds.push_back({child->pidfd(), POLLIN, 0});
  for (int fd : WatchList()) fds.push_back({fd, POLLIN, 0});
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    const timespec timeout{static_cast<time_t>(left.count() / 1000000000),
                           static_cast<long>(left.count() % 1000000000)};
    const int n = ppoll(fds.data(), fds.size(), &timeout, nullptr);
    if (n == 0 || (n < 0 && errno == EINTR)) continue;
    // An exit ends the slice (a child is reaped by the next); so does an
    // error, rather than a spin.
    for (const pollfd& fd : fds)
      if (fd.revents != 0) Unwatch(fd.fd);
    ++slices.ended_early;
    return;
  }
}

}  // namespace sim
