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

}  // namespace platform
