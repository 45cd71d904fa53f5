// URLs: file URLs of paths, links made from strings, and symbolic-link
// resolution.
#ifndef TESVAR_PLATFORM_URL_H_
#define TESVAR_PLATFORM_URL_H_

#include <memory>
#include <string>

namespace platform {

class URL;                 // Defined by each platform.
class ResourceIdentifier;  // Defined by each platform.
using URLRef = std::shared_ptr<const URL>;
using ResourceIdentifierRef = std::shared_ptr<const ResourceIdentifier>;

// NSURL fileURLWithPath:.
URLRef FileURLWithPath(const std::string& path);

// NSURL URLWithString:. Null when the platform makes no URL of the string.
URLRef URLWithString(const std::string& string);

// path. Empty for a null URL.
std::string Path(const URLRef& url);

// URLByResolvingSymlinksInPath: every symbolic link in the path that leads
// somewhere replaced. One that leads nowhere (dangling, or into a loop) is
// kept as it is, with what follows it.
URLRef URLByResolvingSymlinksInPath(const URLRef& url);

// getResourceValue:forKey:error: with NSURLFileResourceIdentifierKey, read
// from the file system now (whatever the URL object may have kept): what
// tells the item at the URL apart from every other item, and stays with it
// when it is moved on its volume. Null when nothing can be looked at there.
ResourceIdentifierRef FileResourceIdentifier(const URLRef& url);

// isEqual: on two such identifiers: true when they name the same item.
// False when either is null.
bool IsEqual(const ResourceIdentifierRef& a, const ResourceIdentifierRef& b);

}  // namespace platform

#endif  // TESVAR_PLATFORM_URL_H_
