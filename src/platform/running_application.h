// Running applications, found by bundle identifier.
#ifndef TESVAR_PLATFORM_RUNNING_APPLICATION_H_
#define TESVAR_PLATFORM_RUNNING_APPLICATION_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/url.h"

namespace platform {

class RunningApplication;  // Defined by each platform.
using RunningApplicationRef = std::shared_ptr<RunningApplication>;

// NSRunningApplication runningApplicationsWithBundleIdentifier:. Absent when
// the platform could not tell what runs: macOS always gives a list; the
// simulated Mac gives none when it cannot read the process table through
// (out of descriptors, say), or when a process that may be an instance
// cannot be looked at. Fails with absent.
std::optional<std::vector<RunningApplicationRef>>
RunningApplicationsWithBundleIdentifier(const std::string& identifier);
// bundleURL. Null when the instance has no bundle location. Fails with null.
URLRef BundleURL(const RunningApplicationRef& app);
// terminate: a polite quit request, never a forced one. Fails with nothing
// sent (macOS's NO).
void Terminate(const RunningApplicationRef& app);
// isTerminated: true once the instance has exited. Cannot fail; asked once
// per slice of a wait, it is left out of the fault switch.
bool IsTerminated(const RunningApplicationRef& app);

}  // namespace platform

#endif  // TESVAR_PLATFORM_RUNNING_APPLICATION_H_
