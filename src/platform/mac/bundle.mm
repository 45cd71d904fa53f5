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

std::optional<std::string> IdentifierFromInfoDictionaryInDirectory(const URLRef& url) {
  if (!url) return std::nullopt;
  @autoreleasepool {
    // Read from the file on every call: no CFBundle or NSBundle is made, so
    // none made earlier for this path, with its Info dictionary read once,
    // can answer instead.
    NSDictionary* info =
        CFBridgingRelease(CFBundleCopyInfoDictionaryInDirectory((__bridge CFURLRef)url->url));
    id identifier = [info objectForKey:(__bridge NSString*)kCFBundleIdentifierKey];
    if (![identifier isKindOfClass:[NSString class]]) return std::nullopt;
    return FromNSString(identifier);
  }
}

}  // namespace platform
