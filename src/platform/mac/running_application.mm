#include "platform/running_application.h"
#include "platform/mac/objects.h"

namespace platform {

std::optional<std::vector<RunningApplicationRef>> RunningApplicationsWithBundleIdentifier(
    const std::string& identifier) {
  @autoreleasepool {
    std::vector<RunningApplicationRef> found;
    for (NSRunningApplication* application in
         [NSRunningApplication runningApplicationsWithBundleIdentifier:ToNSString(identifier)]) {
      auto ref = std::make_shared<RunningApplication>();
      ref->application = application;
      found.push_back(std::move(ref));
    }
    return found;
  }
}

URLRef BundleURL(const RunningApplicationRef& app) {
  @autoreleasepool {
    NSURL* url = app->application.bundleURL;
    if (!url) return nullptr;
    auto ref = std::make_shared<URL>();
    ref->url = url;
    return ref;
  }
}

void Terminate(const RunningApplicationRef& app) { [app->application terminate]; }

bool IsTerminated(const RunningApplicationRef& app) { return app->application.isTerminated; }

}  // namespace platform
