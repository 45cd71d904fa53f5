// The simulated Mac's reader of Info.plist files, XML or binary, through the
// property-list library. Outside input: it never blocks, never crashes, and
// holds each list to the limits below before the library sees it.
#ifndef TESVAR_PLATFORM_SIM_PLIST_H_
#define TESVAR_PLATFORM_SIM_PLIST_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/folder.h"

namespace sim {

using platform::kMaxInfoPlistBytes;  // The one limit: platform/folder.h.

// Most dictionaries and arrays a list may hold (plist.cc says why).
inline constexpr std::size_t kMaxPlistContainers = 1000;

// The string stored under |key| in the top-level dictionary of the property
// list |data|. Absent when |data| is too large, holds too many containers,
// shares a container or outgrows the size limit through shared objects,
// does not parse, is not a dictionary, or holds no string there.
std::optional<std::string> TopLevelString(std::string_view data,
                                          const char* key);

// The string under |key| in the Info.plist file at |path|, relative to
// the folder |dirfd| (AT_FDCWD for an absolute path). Absent when the file
// is missing, not a regular file or larger than kMaxInfoPlistBytes, and as
// TopLevelString says; a FIFO is never opened.
std::optional<std::string> InfoPlistStringAt(int dirfd, const std::string& path,
                                             const char* key);

// Reads all of |fd|, an open regular file of at most kMaxInfoPlistBytes,
// as an Info.plist, and gives the string under |key| as TopLevelString does.
std::optional<std::string> InfoPlistStringIn(int fd, const char* key);

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_PLIST_H_
