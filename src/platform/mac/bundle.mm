#include "platform/bundle.h"
#include "platform/mac/objects.h"

namespace platform {

BundleRef MainBundle() {
  @autoreleasepool {
    return Wrap<Bundle>([NSBundle mainBundle]);
  }
}

// NSBundle reads the Info.plist by itself and tells no failure; with no
// bundle object at all, nothing was read, as on the simulated Mac.
bool IsInfoDictionaryRead(const BundleRef& bundle) { return bundle != nullptr; }

std::optional<std::string> BundleIdentifier(const BundleRef& bundle) {
  @autoreleasepool {
    NSString* identifier = bundle ? bundle->bundle.bundleIdentifier : nil;
    if (!identifier) return std::nullopt;
    return FromNSString(identifier);
  }
}

}  // namespace platform
