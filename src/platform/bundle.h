// Bundles and their identifiers.
#ifndef TESVAR_PLATFORM_BUNDLE_H_
#define TESVAR_PLATFORM_BUNDLE_H_

#include <memory>
#include <optional>
#include <string>

#include "platform/url.h"

namespace platform {

class Bundle;  // Defined by each platform.
using BundleRef = std::shared_ptr<const Bundle>;

// NSBundle mainBundle: the bundle of the running program.
BundleRef MainBundle();

// NSBundle bundleWithURL:. Null when there is no bundle directory at the
// URL. The platform makes one bundle object per path for the life of the
// process: a later call for the same path gives that object back, with the
// Info dictionary it read the first time, even after the file changed or
// the item at the path was replaced. Not for telling what is there now; see
// IdentifierFromInfoDictionaryInDirectory.
BundleRef BundleWithURL(const URLRef& url);

// bundleIdentifier. Absent for a null bundle or one without an identifier.
std::optional<std::string> BundleIdentifier(const BundleRef& bundle);

// CFBundleCopyInfoDictionaryInDirectory, and the string under
// CFBundleIdentifier in it: the identifier in Contents/Info.plist of the
// bundle directory at |url| as the file is on disk now, read without a
// bundle object and so never from one made earlier. Absent when there is no
// readable Info.plist there or it holds no string under that key.
std::optional<std::string> IdentifierFromInfoDictionaryInDirectory(
    const URLRef& url);

}  // namespace platform

#endif  // TESVAR_PLATFORM_BUNDLE_H_
