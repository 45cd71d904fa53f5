// Processes on the simulated Mac: its children, the apps it opened among
// them, the check-ins by which apps are found running, and the run loop's
// wait (src/platform/sim/README.md, "Child processes", "Running
// applications", "The run loop").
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

// A child, held in this process's list until it has been reaped.
struct Process {
  ~Process();
  bool HasExited();  // Reaps it once it has exited, and keeps its status.
  // False once it has exited. Only this process reaps it, so its id stays
  // its own until then.
  bool Signal(int signal);

  pid_t pid = 0;
  int pidfd = -1;  // -1 where the kernel gives none.
  bool exited = false;
  std::optional<int> status;  // The wait status, once reaped here.
  // For an app the workspace opened: the bundle as opened (a Mac path),
  // its host path with links resolved, and its identifier.
  std::string bundle, resolved, identifier;
};

// Starts |executable| (a host path) with |args|, as README says; null when
// it cannot be started.
std::shared_ptr<Process> Spawn(const std::string& executable,
                               const std::vector<std::string>& args,
                               bool output_to_null = true,
                               bool detached = false);
// The children that still run, oldest first; the others are reaped.
std::vector<std::shared_ptr<Process>> RunningChildren();
void ForgetLaunches();  // No child counts as opened by the workspace.

int OpenPidfd(pid_t pid);  // -1 where the kernel gives none.
// Another process's descriptor, whose turning readable (it exited) ends a
// slice early, as a running child's does.
void Watch(int pidfd);
void Unwatch(int pidfd);

// Sleeps until |deadline|, or less when a watched process or a child exits.
void WaitForProcessesUntil(std::chrono::steady_clock::time_point deadline);
// For tests of what a wait cost, which a loaded machine blurs in time.
struct SliceCounts {
  std::size_t run = 0;
  std::size_t ended_early = 0;  // By an exit, before their date.
};
SliceCounts Slices();

// The check-in folder of the simulated Mac at |root| (a host path).
std::string CheckInFolder(const std::string& root);
struct CheckedIn {
  pid_t pid = 0;
  std::string bundle;  // A Mac path.
  std::string identifier;
  int64_t since = 0;  // In nanoseconds.
  int entry = -1;     // The entry, open, for StillCheckedIn.
};
// What has checked in with the simulated Mac at |root| and still runs, of
// |identifier| when given, oldest first; the entries are the caller's to
// close. Absent when an entry cannot be read through.
std::optional<std::vector<CheckedIn>> CheckedInAt(
    const std::string& root,
    const std::optional<std::string>& identifier = std::nullopt);
// Whether |pid| still holds the lock of the |entry| it checked in through,
// and so runs as that program.
bool StillCheckedIn(int entry, pid_t pid);
// Sends |signal| only while StillCheckedIn, through |pidfd| (opened before
// that, and so the holder's), by id where the kernel will not. Whether sent.
bool SignalIfStillCheckedIn(int entry, pid_t pid, int pidfd, int signal);

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_PROCESS_H_
