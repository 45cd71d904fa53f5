// The simulated Mac's session: its settings, read once per process; its Mac
// paths, under the host folder that stands for "/"; its Bin, the home Bin.
#ifndef TESVAR_PLATFORM_SIM_SESSION_H_
#define TESVAR_PLATFORM_SIM_SESSION_H_

#include <string>
#include <string_view>

namespace sim {

struct Settings {
  std::string root;     // TESVAR_SIM_ROOT, links resolved; "/" when unset.
  std::string answers;  // TESVAR_SIM_ANSWERS, the scripted answers; or "".
  std::string events;   // TESVAR_SIM_EVENTS, the event log; or "".
};
const Settings& CurrentSettings();
// For tests running several simulated Macs in one process: forgets the
// settings and what was opened or learnt from them.
void ResetSessionForTesting();

// "." and ".." folded lexically, never above "/"; relative is from "/".
std::string NormalizePath(std::string_view path);
std::string Parent(std::string_view path);  // "/" for "/x".
std::string Name(std::string_view path);
// A Mac path as a host path, always under the root, and back; a host path
// outside the root maps to a text that is no absolute path.
std::string HostPath(std::string_view mac_path);
std::string MacPath(std::string_view host_path);
// X.app for an executable directly in X.app/Contents/MacOS; else empty.
std::string EnclosingBundle(const std::string& executable);
std::string HomeBin();  // $HOME/.Trash, a host path.
// The Bin of the simulated Mac's one volume, for a user whose home Bin is on
// another: /.Trashes/UID, a host path (UID the effective user id).
std::string VolumeBin();
// Whether |host_path|, as written or resolved, is the volume's .Trashes
// itself: root's, which others may search but not read (d-wx-wx-wt).
bool IsVolumeTrashes(const std::string& host_path);

// |host_path|'s links resolved as far as they resolve (a dangling or looping
// one stays, with what follows, as macOS keeps it); |*reached_bin|: it is, as
// written or resolved, a Bin (the home Bin or the volume's) or in one
// (private from macOS 10.15, no FDA).
std::string ResolveLinksOutsideBins(const std::string& host_path,
                                    bool* reached_bin);
bool ReachesBin(const std::string& host_path);

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_SESSION_H_
