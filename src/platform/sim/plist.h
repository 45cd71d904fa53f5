// The simulated Mac's Info.plist reader, as the bundle, folder and workspace
// seams read an app's identifier and executable. Nothing here throws.
#ifndef TESVAR_PLATFORM_SIM_PLIST_H_
#define TESVAR_PLATFORM_SIM_PLIST_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/folder.h"

namespace sim {

using platform::kMaxInfoPlistBytes;  // The one size limit: platform/folder.h.

// The string under |key| in the list |data|'s top dictionary, as
// CoreFoundation reads a binary or an XML list of at most the size limit;
// absent when it refuses the list, its top is no dictionary, or the value
// there is no string or has no UTF-8 form.
std::optional<std::string> TopLevelString(std::string_view data,
                                          const char* key);
// The same of the regular file |path| from |dirfd|; a FIFO is not waited on.
std::optional<std::string> InfoPlistStringAt(int dirfd, const std::string& path,
                                             const char* key);

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_PLIST_H_
