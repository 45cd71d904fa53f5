// Child processes of the simulated Mac, held by process descriptors (pidfds)
// where the kernel gives them, and the wait of a run-loop slice, which ends
// early when a watched process exits.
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
    // Standard output and error go to the null device.
    bool output_to_null = true;
    // Standard input comes from the null device, in a session of its own: an
    // application started for the user rather than a helper run.
    bool detach = false;
  };

  // Starts |executable| (a host path) directly: no shell, no PATH search,
  // with |args| after its name, default signal handling, an empty signal
  // mask and no descriptors beyond the standard three. Null when it cannot
  // be started.
  static std::shared_ptr<Process> Spawn(const std::string& executable,
                                        const std::vector<std::string>& args,
                                        const SpawnOptions& options);

  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  // A child still running is left to be reaped once it exits (see
  // ReapAbandonedChildren), so that it never lingers as a zombie for long.
  ~Process();

  pid_t pid() const { return pid_; }
  // True once the child has exited; it is reaped here and its status kept.
  bool HasExited();
  // The wait status of a child that has exited; absent while it runs, or if
  // its status could not be collected.
  std::optional<int> wait_status() const { return wait_status_; }
  // Sends |signal| to the child; false when it has exited. No child is
  // reaped but here, so its process id stays its own until then.
  bool Signal(int signal);

 private:
  Process(pid_t pid, int pidfd);

  pid_t pid_;
  int pidfd_;  // -1 where the kernel gives none.
  bool exited_ = false;
  std::optional<int> wait_status_;
};

// Opens a process descriptor for |pid|; -1 where the kernel gives none.
int OpenPidfd(pid_t pid);

// Descriptors whose turning readable ends a slice early: the pidfds of
// children, and of running applications that another process started. A
// descriptor stops being watched once it has turned readable.
void Watch(int fd, Process* child = nullptr);
void Unwatch(int fd);

// Sleeps until |deadline|, or less when a watched process exits. Reaps the
// children left behind that have exited since.
void WaitForProcessesUntil(std::chrono::steady_clock::time_point deadline);

// The run-loop slices this process has run (calls of WaitForProcessesUntil)
// and how many of them a process's exit ended before their date: for tests
// that check what a wait cost, which a loaded machine would blur in time.
struct SliceCounts {
  std::size_t run = 0;
  std::size_t ended_early = 0;
};
SliceCounts Slices();

// Collects the exit of every child that was released while still running and
// has exited since. Needs no thread: it runs at every slice and every start,
// and whatever is left is collected by the system when the tool exits.
void ReapAbandonedChildren();

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_PROCESS_H_
