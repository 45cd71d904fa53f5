#include "platform/url.h"
#include "platform/mac/objects.h"

namespace platform {
namespace {

URLRef Wrap(NSURL* url) {
  if (!url) return nullptr;
  auto ref = std::make_shared<URL>();
  ref->url = url;
  return ref;
}

}  // namespace

URLRef FileURLWithPath(const std::string& path) {
  @autoreleasepool {
    return Wrap([NSURL fileURLWithPath:ToNSString(path)]);
  }
}

URLRef URLWithString(const std::string& string) {
  @autoreleasepool {
    return Wrap([NSURL URLWithString:ToNSString(string)]);
  }
}

std::string Path(const URLRef& url) {
  @autoreleasepool {
    return url ? FromNSString(url->url.path) : std::string();
  }
}

URLRef URLByResolvingSymlinksInPath(const URLRef& url) {
  @autoreleasepool {
    return url ? Wrap(url->url.URLByResolvingSymlinksInPath) : nullptr;
  }
}

ResourceIdentifierRef FileResourceIdentifier(const URLRef& url) {
  if (!url) return nullptr;
  @autoreleasepool {
    // A URL object keeps the resource values it has read until the run loop
    // next turns; the identifier must be that of the item there now.
    [url->url removeCachedResourceValueForKey:NSURLFileResourceIdentifierKey];
    id identifier = nil;
    if (![url->url getResourceValue:&identifier forKey:NSURLFileResourceIdentifierKey error:nil] ||
        !identifier)
      return nullptr;
    auto ref = std::make_shared<ResourceIdentifier>();
    ref->identifier = identifier;
    return ref;
  }
}

bool IsEqual(const ResourceIdentifierRef& a, const ResourceIdentifierRef& b) {
  return a && b && [a->identifier isEqual:b->identifier];
}

}  // namespace platform
