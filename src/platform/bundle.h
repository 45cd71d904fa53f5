// The tool's own bundle and its identifier.
#ifndef TESVAR_PLATFORM_BUNDLE_H_
#define TESVAR_PLATFORM_BUNDLE_H_

#include <memory>
#include <optional>
#include <string>

namespace platform {

class Bundle;  // Defined by each platform.
using BundleRef = std::shared_ptr<const Bundle>;

// NSBundle mainBundle: the bundle of the running program. Fails with null
// ("nil if a bundle object could not be created", Apple's documentation).
BundleRef MainBundle();

// bundleIdentifier. Absent when the bundle has none, and when its Info.plist
// could not be read. Fails with absent.
std::optional<std::string> BundleIdentifier(const BundleRef& bundle);

// Whether the bundle's Info.plist, if it has one, could be read: false when
// it went unread for want of resources (descriptors, memory), so that an
// absent identifier says nothing of what the file holds. NSBundle reads the
// main bundle's Info.plist by itself and reports no failure: on both
// platforms this is true for every bundle object and false without one; it
// cannot fail, and the fault switch leaves it out.
bool IsInfoDictionaryRead(const BundleRef& bundle);

// The tool reads no other bundle through a bundle object: NSBundle keeps one
// object per path for the life of the process, with the Info dictionary it
// read the first time, so it cannot tell what is at a path now. Another
// bundle's identifier is read from its folder held open (folder.h).

}  // namespace platform

#endif  // TESVAR_PLATFORM_BUNDLE_H_
