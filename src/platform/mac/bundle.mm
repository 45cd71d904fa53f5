#include "platform/bundle.h"
#include "platform/mac/objects.h"

namespace platform {

BundleRef MainBundle() {
  @autoreleasepool {
    return Wrap<Bundle>([NSBundle mainBundle]);
  }
}

// NSBundle reads the Info.plist by itself and tells no failure.
bool IsInfoDictionaryRead(const BundleRef&) { return true; }

std::optional<std::string> BundleIdentifier(const BundleRef& bundle) {
  @autoreleasepool {
    NSString* identifier = bundle ? bundle->bundle.bundleIdentifier : nil;
    if (!identifier) return std::nullopt;
    return FromNSString(identifier);
  }
}

}  // namespace platform
