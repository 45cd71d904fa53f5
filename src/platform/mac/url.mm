#include "platform/url.h"
#include "platform/mac/objects.h"

namespace platform {

// A path or link that is not UTF-8 has no NSString, and fileURLWithPath:
// raises on nil: it gives no URL instead, which every caller takes as a
// failure.
URLRef FileURLWithPath(const std::string& path) {
  @autoreleasepool {
    NSString* text = ToNSString(path);
    return text ? Wrap<URL>([NSURL fileURLWithPath:text]) : nullptr;
  }
}

URLRef URLWithString(const std::string& string) {
  @autoreleasepool {
    NSString* text = ToNSString(string);
    return text ? Wrap<URL>([NSURL URLWithString:text]) : nullptr;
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
