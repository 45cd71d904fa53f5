// Running applications as LaunchServices knows them. On a Mac an app is
// among the running applications once it has checked in (it does so when it
// makes its application object), and until it ends. On the simulated Mac a
// program checks in by writing an entry into the check-in folder of its
// simulated Mac and holding it locked for as long as it runs as that
// program; src/platform/sim/README.md says how, for programs of other
// projects too.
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
// of the bundle at |bundle| (a host path), under the identifier in the
// bundle's Info.plist. The entry stays checked in until this process ends
// or runs another program. False when it cannot be done (no simulated Mac,
// no identifier, no room).
bool CheckIn(const std::string& bundle);

struct CheckedIn {
  pid_t pid = 0;
  std::string bundle;  // A Mac path.
  std::string identifier;
  int64_t since = 0;  // When it checked in, in nanoseconds.
  int entry = -1;     // The entry, open; its lock tells whether it still runs.
};

// What has checked in with the simulated Mac at |root| and still runs, oldest
// first, under |identifier| only when one is given; each entry's descriptor
// is the caller's to close, and the entries of other identifiers are closed
// as soon as they are read. Absent when the folder, or an entry in it, cannot
// be read through: an entry that cannot be opened, a link (never followed:
// a link is never an entry), or a live entry that does not hold one.
std::optional<std::vector<CheckedIn>> CheckedInAt(
    const std::string& root,
    const std::optional<std::string>& identifier = std::nullopt);

// Whether process |pid|, which checked in through the open |entry|, still
// runs as that program: it holds the entry's lock. Once it holds it no
// longer, that process has ended or become another program, and whatever
// else has its id since is none of the entry's.
bool StillCheckedIn(int entry, pid_t pid);

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_CHECK_IN_H_
