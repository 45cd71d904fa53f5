#include "platform/running_application.h"
#include "platform/mac/objects.h"

namespace platform {

std::optional<std::vector<RunningApplicationRef>> RunningApplicationsWithBundleIdentifier(
    const std::string& identifier) {
  @autoreleasepool {
    std::vector<RunningApplicationRef> found;
    for (NSRunningApplication* application in
         [NSRunningApplication runningApplicationsWithBundleIdentifier:ToNSString(identifier)]) {
      found.push_back(Wrap<RunningApplication>(application));
    }
    return found;
  }
}

URLRef BundleURL(const RunningApplicationRef& app) {
  @autoreleasepool {
    return Wrap<URL>(app->application.bundleURL);
  }
}

void Terminate(const RunningApplicationRef& app) { [app->application terminate]; }

bool IsTerminated(const RunningApplicationRef& app) { return app->application.isTerminated; }

}  // namespace platform
