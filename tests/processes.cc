#include "processes.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

extern char** environ;

namespace testing_sim {
namespace fs = std::filesystem;
namespace {

// The processes that StopDescendants leaves to their owners.
std::vector<pid_t>& Kept() {
  static std::vector<pid_t> apps;
  return apps;
}

// The children of |pid|, which need not be this process's, as the kernel
// lists them per thread.
std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  std::error_code error;
  const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (fs::directory_iterator task(tasks, error);
       !error && task != fs::directory_iterator(); task.increment(error)) {
    std::ifstream in(task->path() / "children");
    for (pid_t child; in >> child;) children.push_back(child);
  }
  return children;
}

}  // namespace

bool Reaped(pid_t pid) {
  pid_t done;
  do {
    done = waitpid(pid, nullptr, WNOHANG);
  } while (done < 0 && errno == EINTR);
  return done != 0;
}

int Reap(pid_t pid, rusage* usage) {
  int status = -1;
  while (wait4(pid, &status, 0, usage) < 0 && errno == EINTR) {
  }
  return status;
}

pid_t Start(Launch launch) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const int standard[3] = {launch.in, launch.out, launch.err};
  for (int fd = 0; fd < 3; ++fd) {
    if (standard[fd] >= 0) {
      posix_spawn_file_actions_adddup2(&actions, standard[fd], fd);
    } else if (standard[fd] == -1) {
      posix_spawn_file_actions_addopen(&actions, fd, "/dev/null",
                                       fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
  }
  if (launch.passed >= 0)
    posix_spawn_file_actions_adddup2(&actions, launch.passed, 3);
  posix_spawn_file_actions_addclosefrom_np(&actions,
                                           launch.passed >= 0 ? 4 : 3);
  std::vector<char*> argv;
  for (std::string& arg : launch.argv) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<char*> env;
  if (launch.env)
    for (std::string& entry : *launch.env) env.push_back(entry.data());
  env.push_back(nullptr);
  pid_t pid;
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(),
                                 launch.env ? env.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed ? -1 : pid;
}

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& own) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (!std::string_view(*e).starts_with("TESVAR_SIM_")) env.push_back(*e);
  for (const std::string& entry : own) {
    const std::string name = entry.substr(0, entry.find('=') + 1);
    std::erase_if(env, [&name](const std::string& earlier) {
      return earlier.starts_with(name);
    });
    env.push_back(entry);
  }
  return env;
}

void AdoptOrphans() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

bool WaitUntil(const std::function<bool()>& condition, double seconds) {
  const auto give_up =
      std::chrono::steady_clock::now() +
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(seconds));
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void KeepRunning(pid_t pid) { Kept().push_back(pid); }

void StopKeeping(pid_t pid) { std::erase(Kept(), pid); }

std::vector<pid_t> LiveDescendants() {
  std::vector<pid_t> found;
  std::vector<pid_t> pending = ChildrenOf(getpid());
  while (!pending.empty()) {
    const pid_t pid = pending.back();
    pending.pop_back();
    char state = 0;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const std::size_t paren = text.rfind(')');
    if (paren != std::string::npos && paren + 2 < text.size())
      state = text[paren + 2];
    if (state == 0 || state == 'Z' || state == 'X') continue;
    found.push_back(pid);
    const std::vector<pid_t> children = ChildrenOf(pid);
    pending.insert(pending.end(), children.begin(), children.end());
  }
  return found;
}

void StopDescendants() {
  const auto kept = [](pid_t pid) {
    const std::vector<pid_t>& apps = Kept();
    return std::find(apps.begin(), apps.end(), pid) != apps.end();
  };
  // Killing a child hands its own children to this process: a few rounds
  // reach them all.
  const auto give_up =
      std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    std::vector<pid_t> children = ChildrenOf(getpid());
    std::erase_if(children, kept);
    if (children.empty() || std::chrono::steady_clock::now() > give_up) return;
    for (pid_t pid : children) {
      if (!Reaped(pid)) kill(pid, SIGKILL);
    }
    for (pid_t pid : children) Reap(pid);
  }
}

}  // namespace testing_sim
