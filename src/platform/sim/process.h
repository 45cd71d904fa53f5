// Real processes on the simulated Mac: children it starts and applications
// it finds, each held by a process file descriptor where the kernel gives
// one, and else known by its id and start time, so that a reused process id
// is never mistaken for the process it once named.
#ifndef TESVAR_PLATFORM_SIM_PROCESS_H_
#define TESVAR_PLATFORM_SIM_PROCESS_H_

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// What a look at a process found. kUnknown: the system could not tell (out
// of descriptors or memory), which never counts as the process being gone.
enum class Lookup { kFound, kGone, kUnknown };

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

  // Opens the running process |pid| that started at |start_time| (clock
  // ticks after boot, as /proc gives it) into |process|. kGone when that
  // process is no longer there.
  static Lookup Open(pid_t pid, uint64_t start_time,
                     std::shared_ptr<Process>* process);

  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  // A child still running is left to be reaped once it exits (see
  // ReapAbandonedChildren), so that it never lingers as a zombie for long.
  ~Process();

  pid_t pid() const { return pid_; }
  // True once the process has exited; a zombie counts as exited. A child is
  // reaped here and its status kept. A process that cannot be looked at
  // counts as running.
  bool HasExited();
  // The wait status of a child that has exited; absent while it runs, or if
  // its status could not be collected.
  std::optional<int> wait_status() const { return wait_status_; }
  // Sends |signal| to this very process; false when it is gone. Without a
  // process descriptor (the kernel gives none, or refuses signals through
  // it), a process that is not a child is signalled by its id, once /proc
  // has confirmed that the id still names it.
  bool Signal(int signal);

 private:
  Process(pid_t pid, int pidfd, bool is_child, uint64_t start_time);

  // What /proc says of this process, which is not a child: kFound while its
  // id still names it and it runs, kGone once it has exited or its id names
  // another process.
  Lookup LookUpById() const;

  pid_t pid_;
  int pidfd_;  // -1 where the kernel gives none.
  bool is_child_;
  uint64_t start_time_;
  bool exited_ = false;
  std::optional<int> wait_status_;

  friend void WaitForProcessesUntil(std::chrono::steady_clock::time_point);
};

// Sleeps until |deadline|, or less when a live process exits. Reaps the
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

// What /proc/PID/stat says of a process. Its state is its main thread's.
struct ProcessStat {
  char state = '\0';        // 'R', 'S', ..., 'Z' for a zombie.
  uint64_t threads = 0;     // Including a main thread that has ended.
  uint64_t start_time = 0;  // Clock ticks after boot.
};
// True once the whole process has exited: its main thread is a zombie (or
// dead) and no other thread runs on. A main thread that called pthread_exit
// is a zombie too while the others run.
bool HasEnded(const ProcessStat& stat);
Lookup ReadProcessStat(pid_t pid, ProcessStat* stat);

// Puts SIGCHLD back to its default, so that children's statuses can be read
// even when the tool was started with SIGCHLD ignored.
void RestoreChildSignal();

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_PROCESS_H_
