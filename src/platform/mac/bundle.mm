#include "platform/bundle.h"
#include "platform/mac/objects.h"

namespace platform {
namespace {

BundleRef Wrap(NSBundle* bundle) {
  if (!bundle) return nullptr;
  auto ref = std::make_shared<Bundle>();
  ref->bundle = bundle;
  return ref;
}

}  // namespace

BundleRef MainBundle() {
  @autoreleasepool {
    return Wrap([NSBundle mainBundle]);
  }
}

BundleRef BundleWithURL(const URLRef& url) {
  @autoreleasepool {
    return url ? Wrap([NSBundle bundleWithURL:url->url]) : nullptr;
  }
}

std::optional<std::string> BundleIdentifier(const BundleRef& bundle) {
  @autoreleasepool {
    NSString* identifier = bundle ? bundle->bundle.bundleIdentifier : nil;
    if (!identifier) return std::nullopt;
    return FromNSString(identifier);
  }
}

}  // namespace platform
