// The simulated Mac's reader of Info.plist files, XML or binary. Outside
// input: it never blocks, never crashes, and holds each list to the limits
// below. An XML list goes to the property-list library, whose parser recurses
// once per element, only after a scan of its markup; a binary list is read by
// a bounded reader of this file's own, not by the library.
#ifndef TESVAR_PLATFORM_SIM_PLIST_H_
#define TESVAR_PLATFORM_SIM_PLIST_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

// An Info.plist larger than this is not read.
inline constexpr std::size_t kMaxInfoPlistBytes = 1 << 20;
// Deepest nesting accepted: of elements in XML, of containers in binary.
inline constexpr int kMaxPlistDepth = 64;
// Most objects a binary property list may expand to, a shared object counted
// at every reference to it: shared references let a small file stand for an
// exponentially large tree.
inline constexpr std::size_t kMaxPlistObjects = 100000;

// The string stored under |key| in the top-level dictionary of the property
// list |data|, compared and returned at full length (a binary list can hold
// NUL characters). Absent when |data| is too large, too deep, expands to too
// many objects, refers to itself, is otherwise malformed, is not a
// dictionary, or holds no string there.
std::optional<std::string> TopLevelString(std::string_view data,
                                          std::string_view key);

// The string under |key| in the Info.plist file at |path|, relative to
// the folder |dirfd| (AT_FDCWD for an absolute path). Absent when the file
// is missing, not a regular file or larger than kMaxInfoPlistBytes, and as
// TopLevelString says; a FIFO is never opened.
std::optional<std::string> InfoPlistStringAt(int dirfd, const std::string& path,
                                             std::string_view key);

// Reads all of |fd|, an open regular file of at most kMaxInfoPlistBytes,
// as an Info.plist, and gives the string under |key| as TopLevelString does.
std::optional<std::string> InfoPlistStringIn(int fd, std::string_view key);

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_PLIST_H_
