// Running applications as LaunchServices knows them: on a Mac an app is
// among them once it has checked in (as it makes its application object),
// until it ends. On the simulated Mac a program checks in by writing an
// entry into the check-in folder and holding it locked for as long as it
// runs as that program (src/platform/sim/README.md, "Running applications").
#ifndef TESVAR_PLATFORM_SIM_CHECK_IN_H_
#define TESVAR_PLATFORM_SIM_CHECK_IN_H_

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// The check-in folder of the simulated Mac whose root is |root| (a host
// path): one entry per checked-in process, named after its process id.
std::string CheckInFolder(const std::string& root);

// Checks this process in with the current simulated Mac as an application
// of the bundle at |bundle| (a host path), under the identifier in its
// Info.plist, until this process ends or runs another program. False when
// it cannot be done.
bool CheckIn(const std::string& bundle);

struct CheckedIn {
  pid_t pid = 0;
  std::string bundle;  // A Mac path.
  std::string identifier;
  int64_t since = 0;  // When it checked in, in nanoseconds.
  int entry = -1;     // The entry, open; its lock tells whether it still runs.
};

// What has checked in with the simulated Mac at |root| and still runs, oldest
// first, of |identifier| only when one is given; each entry's descriptor is
// the caller's to close. Absent when the folder, or an entry in it, cannot
// be read through: an entry that cannot be opened, a link (never an entry),
// or a live entry that does not hold one.
std::optional<std::vector<CheckedIn>> CheckedInAt(
    const std::string& root,
    const std::optional<std::string>& identifier = std::nullopt);

// Whether process |pid|, which checked in through the open |entry|, still
// runs as that program: it holds the entry's lock. Once it no longer does,
// whatever process has its id since is none of the entry's.
bool StillCheckedIn(int entry, pid_t pid);

// Sends |signal| to that very process, only while StillCheckedIn: through
// |pidfd| (opened before the entry was seen still held, and so the
// holder's), by id where there is none or the kernel will not signal
// through it. False when none was sent.
bool SignalIfStillCheckedIn(int entry, pid_t pid, int pidfd, int signal);

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_CHECK_IN_H_
