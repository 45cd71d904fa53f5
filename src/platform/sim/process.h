// Child processes of the simulated Mac, the apps it opened among them, and
// the wait of a run-loop slice, which ends early when a watched process
// exits.
#ifndef TESVAR_PLATFORM_SIM_PROCESS_H_
#define TESVAR_PLATFORM_SIM_PROCESS_H_

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sim {

class Process {
 public:
  struct SpawnOptions {
    bool output_to_null = true;  // Standard output and error.
    // Standard input from the null device, in a session of its own: an
    // application started for the user rather than a helper run.
    bool detach = false;
  };

  // Starts |executable| (a host path) directly: no shell, no PATH search,
  // with |args| after its name, default signal handling, an empty signal
  // mask and no descriptors beyond the standard three. Null when it cannot
  // be started. The child is held until it has exited and been reaped.
  static std::shared_ptr<Process> Spawn(const std::string& executable,
                                        const std::vector<std::string>& args,
                                        const SpawnOptions& options);

  Process(pid_t pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  pid_t pid() const { return pid_; }
  int pidfd() const { return pidfd_; }
  // True once the child has exited; it is reaped here and its status kept.
  bool HasExited();
  // The wait status of a child that has exited and was reaped here.
  std::optional<int> wait_status() const { return wait_status_; }
  // Sends |signal| to the child; false once it has exited. Only this
  // process reaps it, so its id stays its own until then.
  bool Signal(int signal);

  // For an app that the workspace opened: the bundle as opened (a Mac
  // path), its host path with links resolved, and its identifier.
  std::string bundle, resolved, identifier;

 private:
  pid_t pid_;
  int pidfd_;  // -1 where the kernel gives none.
  bool exited_ = false;
  std::optional<int> wait_status_;
};

// The children that still run, oldest first; those that have exited since
// the last call are reaped, so that none stays a zombie.
std::vector<std::shared_ptr<Process>> RunningChildren();

// Forgets which children are apps opened through the workspace.
void ForgetLaunches();

// Opens a process descriptor for |pid|; -1 where the kernel gives none.
int OpenPidfd(pid_t pid);

// A descriptor of another process whose turning readable (it exited) ends a
// slice early, as the running children's do; it is watched until then.
void Watch(int pidfd);
void Unwatch(int pidfd);

// Sleeps until |deadline|, or less when a watched process or a child exits.
void WaitForProcessesUntil(std::chrono::steady_clock::time_point deadline);

// The slices run (calls of WaitForProcessesUntil), and how many of them an
// exit ended before their date: for tests that check what a wait cost,
// which a loaded machine would blur in time.
struct SliceCounts {
  std::size_t run = 0;
  std::size_t ended_early = 0;
};
SliceCounts Slices();

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_PROCESS_H_
