#include "platform/running_application.h"
#include "platform/mac/objects.h"

namespace platform {

std::optional<std::vector<RunningApplicationRef>> RunningApplicationsWithBundleIdentifier(
    const std::string& identifier) {
  @autoreleasepool {
    // An identifier that is not UTF-8 has no NSString: what runs under it
    // cannot be asked, which is not the same as nothing running.
    NSString* wanted = ToNSString(identifier);
    if (!wanted) return std::nullopt;
    std::vector<RunningApplicationRef> found;
    for (NSRunningApplication* application in
         [NSRunningApplication runningApplicationsWithBundleIdentifier:wanted]) {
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
