// URLs: file URLs of paths, links made from strings, and symbolic-link
// resolution.
#ifndef TESVAR_PLATFORM_URL_H_
#define TESVAR_PLATFORM_URL_H_

#include <memory>
#include <string>

namespace platform {

class URL;  // Defined by each platform.
using URLRef = std::shared_ptr<const URL>;

// NSURL fileURLWithPath:.
URLRef FileURLWithPath(const std::string& path);

// NSURL URLWithString:. Null when the platform makes no URL of the string.
URLRef URLWithString(const std::string& string);

// path. Empty for a null URL.
std::string Path(const URLRef& url);

// URLByResolvingSymlinksInPath: every symbolic link in the path replaced.
URLRef URLByResolvingSymlinksInPath(const URLRef& url);

}  // namespace platform

#endif  // TESVAR_PLATFORM_URL_H_
