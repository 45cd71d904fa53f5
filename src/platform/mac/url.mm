#include "platform/url.h"
#include "platform/mac/objects.h"

namespace platform {
URLRef FileURLWithPath(const std::string& path) {
  @autoreleasepool {
    return Wrap<URL>([NSURL fileURLWithPath:ToNSString(path)]);
  }
}

URLRef URLWithString(const std::string& string) {
  @autoreleasepool {
    return Wrap<URL>([NSURL URLWithString:ToNSString(string)]);
  }
}

std::string Path(const URLRef& url) {
  @autoreleasepool {
    return url ? FromNSString(url->url.path) : std::string();
  }
}

URLRef URLByResolvingSymlinksInPath(const URLRef& url) {
  @autoreleasepool {
    return url ? Wrap<URL>(url->url.URLByResolvingSymlinksInPath) : nullptr;
  }
}

}  // namespace platform
