// The simulated Mac's file system: Mac paths ("/Applications/Tesvar.app")
// mapped onto a host folder that stands for the Mac's "/".
#ifndef TESVAR_PLATFORM_SIM_PATHS_H_
#define TESVAR_PLATFORM_SIM_PATHS_H_

#include <functional>
#include <string>
#include <string_view>

namespace sim {

// Folds ".", ".." and repeated slashes of an absolute path without looking
// at the disk; ".." never climbs above "/". A relative path is taken as
// relative to "/".
std::string NormalizePath(std::string_view path);

// The host path of |mac_path| under |root| (a canonical host directory).
// Lexical: the result always lies under the root.
std::string HostPathUnder(const std::string& root, std::string_view mac_path);

// The Mac path of |host_path| below |root|. A host path outside the root maps
// to a text that is not an absolute path, so that it never equals a path
// inside the simulated Mac.
std::string MacPathUnder(const std::string& root, std::string_view host_path);

// |host_path| with every symbolic link replaced, as far as the path exists;
// the part after the first missing component is kept as written, and so is a
// link that leads nowhere (dangling, or into a loop) with what follows it,
// as macOS keeps such links. "." and ".." are folded.
std::string ResolveLinks(std::string_view host_path);

// The same, but a folder for which |is_private| holds is never looked
// into: the walk stops there, with the rest of the path as written, and
// |*reached_private| is set, as it is when the walk ends at such a folder.
std::string ResolveLinks(
    std::string_view host_path,
    const std::function<bool(std::string_view)>& is_private,
    bool* reached_private);

// X.app for an executable directly inside X.app/Contents/MacOS; empty for
// any other path.
std::string EnclosingBundle(const std::string& executable);

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_PATHS_H_
