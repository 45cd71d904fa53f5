// The simulated Mac's reader of Info.plist files, XML or binary, through
// libplist, behind the limits below.
#ifndef TESVAR_PLATFORM_SIM_PLIST_H_
#define TESVAR_PLATFORM_SIM_PLIST_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/folder.h"

namespace sim {

using platform::kMaxInfoPlistBytes;  // The one size limit: platform/folder.h.

// Most dictionaries and arrays a list may hold (plist.cc says why).
inline constexpr std::size_t kMaxPlistContainers = 1000;

// The string under |key| in the top-level dictionary of the property list
// |data|. Absent when |data| is larger than kMaxInfoPlistBytes, holds more
// than kMaxPlistContainers containers, is a binary list that refers to a
// container twice, to its top, or to more than kMaxInfoPlistBytes of strings
// and data in all, does not parse, or holds no string there.
std::optional<std::string> TopLevelString(std::string_view data,
                                          const char* key);

// The same of the Info.plist file at |path|, relative to the folder |dirfd|
// (AT_FDCWD for an absolute path), links followed. Absent too when it is no
// regular file (a FIFO is opened without waiting, and not read).
std::optional<std::string> InfoPlistStringAt(int dirfd, const std::string& path,
                                             const char* key);

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_PLIST_H_
