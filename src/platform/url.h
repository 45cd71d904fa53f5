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

// NSURL fileURLWithPath: and path build values and cannot fail for a UTF-8
// path, the only kind the tool has; the fault switch leaves them out. On
// macOS a path that is not UTF-8 gives null, since Foundation has no string
// for it.

// NSURL URLWithString:. Null when the platform makes no URL of the string.
// Fails with null.
URLRef URLWithString(const std::string& string);

// path. Empty for a null URL.
std::string Path(const URLRef& url);

// URLByResolvingSymlinksInPath: every symbolic link in the path that leads
// somewhere replaced. One that leads nowhere (dangling, or into a loop) is
// kept as it is, with what follows it. A leading /private is taken off when,
// and only when, the shorter path names an existing file, as Apple documents
// ("/private/var/x" becomes "/var/x"). Null when the path leads where the
// platform may not look (into the Bin, on the simulated Mac). Fails with
// null.
URLRef URLByResolvingSymlinksInPath(const URLRef& url);

}  // namespace platform

#endif  // TESVAR_PLATFORM_URL_H_
