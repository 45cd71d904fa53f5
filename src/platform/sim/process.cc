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
#include <filesystem>
#include <nlohmann/json.hpp>

extern char** environ;

namespace sim {
namespace {

// Never destroyed: the apps the workspace opened outlive the tool, and a
// running application released as it exits unwatches itself.
auto& children = *new std::vector<std::shared_ptr<Process>>;
auto& watched = *new std::vector<int>;
SliceCounts slices;

// The entry open at |fd| read into |app|; false when it is not one.
bool ReadEntry(int fd, CheckedIn* app) {
  char text[4096];
  const ssize_t n = read(fd, text, sizeof text);
  try {
    const auto entry = nlohmann::json::parse(text, text + std::max(n, 0L));
    app->bundle = entry.at("bundle").get<std::string>();
    app->identifier = entry.at("identifier").get<std::string>();
    app->since = entry.at("since").get<int64_t>();
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

}  // namespace

Process::~Process() {
  if (pidfd >= 0) close(pidfd);
}

bool Process::HasExited() {
  int wait_status = 0;
  const pid_t done = exited ? 0 : waitpid(pid, &wait_status, WNOHANG);
  if (done == pid) status = wait_status;
  return exited = exited || done != 0;  // Below 0: reaped elsewhere.
}

bool Process::Signal(int signal) {
  return !HasExited() && kill(pid, signal) == 0;
}

std::shared_ptr<Process> Spawn(const std::string& executable,
                               const std::vector<std::string>& args,
                               bool output_to_null, bool detached) {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_init(&actions);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attr, &signals);
  sigfillset(&signals);
  posix_spawnattr_setsigdefault(&attr, &signals);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK |
                                      POSIX_SPAWN_SETSIGDEF |
                                      (detached ? POSIX_SPAWN_SETSID : 0));
  // Input (detached), output and error (to null) on the null device.
  for (int fd = detached ? 0 : 1; fd <= (output_to_null ? 2 : 0); ++fd)
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null",
                                     fd ? O_WRONLY : O_RDONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  std::vector<char*> argv{const_cast<char*>(executable.c_str())};
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // Statuses stay readable even when the tool's caller ignored SIGCHLD.
  signal(SIGCHLD, SIG_DFL);
  auto child = std::make_shared<Process>();
  const int error = posix_spawn(&child->pid, executable.c_str(), &actions,
                                &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return nullptr;
  child->pidfd = OpenPidfd(child->pid);
  RunningChildren();
  children.push_back(child);
  return child;
}

std::vector<std::shared_ptr<Process>> RunningChildren() {
  std::erase_if(children, [](const auto& child) { return child->HasExited(); });
  return children;
}

void ForgetLaunches() {
  for (const auto& child : children) child->identifier = child->resolved = "";
}

int OpenPidfd(pid_t pid) {
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

void Watch(int pidfd) {
  if (pidfd >= 0) watched.push_back(pidfd);
}

void Unwatch(int pidfd) { std::erase(watched, pidfd); }

SliceCounts Slices() { return slices; }

void WaitForProcessesUntil(std::chrono::steady_clock::time_point deadline) {
  ++slices.run;
  std::vector<pollfd> fds;
  for (const auto& child : RunningChildren())
    fds.push_back({child->pidfd, POLLIN, 0});
  for (int fd : watched) fds.push_back({fd, POLLIN, 0});
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return;
    const timespec timeout{left / 1000000000, left % 1000000000};
    const int n = ppoll(fds.data(), fds.size(), &timeout, nullptr);
    if (n == 0 || (n < 0 && errno == EINTR)) continue;
    // An exit ends the slice (the next reaps a child); so does an error,
    // rather than a spin.
    for (const pollfd& fd : fds)
      if (fd.revents != 0) Unwatch(fd.fd);
    ++slices.ended_early;
    return;
  }
}

std::string CheckInFolder(const std::string& root) {
  return (root == "/" ? "" : root) + "/private/var/run/running-applications";
}

std::optional<std::vector<CheckedIn>> CheckedInAt(
    const std::string& root, const std::optional<std::string>& identifier) {
  std::vector<CheckedIn> apps;
  std::error_code error;
  std::filesystem::directory_iterator item(CheckInFolder(root), error);
  if (error == std::errc::no_such_file_or_directory) return apps;
  bool complete = !error;
  for (; complete && item != std::filesystem::directory_iterator();
       item.increment(error)) {
    CheckedIn app;
    const std::string name = item->path().filename();
    app.pid = std::atoi(name.c_str());
    if (app.pid <= 0 || std::to_string(app.pid) != name) continue;
    // What stands under a process id and cannot be read through may be an
    // app that runs: no list rather than one without it.
    app.entry = open(item->path().c_str(),
                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const bool live = app.entry >= 0 && StillCheckedIn(app.entry, app.pid);
    complete = app.entry >= 0 && (!live || ReadEntry(app.entry, &app));
    if (live && complete && (!identifier || app.identifier == *identifier))
      apps.push_back(std::move(app));
    else if (app.entry >= 0)
      close(app.entry);
  }
  if (!complete || error) {
    for (const CheckedIn& app : apps) close(app.entry);
    return std::nullopt;
  }
  std::sort(apps.begin(), apps.end(), [](const auto& a, const auto& b) {
    return a.since != b.since ? a.since < b.since : a.pid < b.pid;
  });
  return apps;
}

bool StillCheckedIn(int entry, pid_t pid) {
  // Asking who holds the lock takes none, and so disturbs no one. A failure
  // to ask counts as still running: nothing is taken for gone on a guess.
  struct flock holder {};
  holder.l_type = F_RDLCK;
  return fcntl(entry, F_GETLK, &holder) != 0 ||
         (holder.l_type != F_UNLCK && holder.l_pid == pid);
}

bool SignalIfStillCheckedIn(int entry, pid_t pid, int pidfd, int signal) {
  if (!StillCheckedIn(entry, pid)) return false;
  if (pidfd >= 0 &&
      syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0)
    return true;
  // By id right after the test (ENOSYS, as a seccomp filter may give): the
  // id could only have passed on in the moment between. ESRCH: it ended.
  return (pidfd < 0 || errno != ESRCH) && kill(pid, signal) == 0;
}

}  // namespace sim
