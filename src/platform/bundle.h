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

// NSBundle bundleWithURL:. Null when there is no readable bundle at the URL.
BundleRef BundleWithURL(const URLRef& url);

// bundleIdentifier. Absent for a null bundle or one without an identifier.
std::optional<std::string> BundleIdentifier(const BundleRef& bundle);

}  // namespace platform

#endif  // TESVAR_PLATFORM_BUNDLE_H_
