// The simulated Mac's session: its settings, read from the environment once
// per process; its Mac paths ("/Applications/Tesvar.app"), mapped onto the
// host folder that stands for the Mac's "/"; and its Bin, the home Bin only.
#ifndef TESVAR_PLATFORM_SIM_SESSION_H_
#define TESVAR_PLATFORM_SIM_SESSION_H_

#include <string>
#include <string_view>

namespace sim {

struct Settings {
  // The canonical host folder that stands for the Mac's "/"
  // (TESVAR_SIM_ROOT), "/" when unset or empty.
  std::string root;
  // The file of scripted dialog answers (TESVAR_SIM_ANSWERS); empty: none.
  std::string answers;
  // The file that events are appended to (TESVAR_SIM_EVENTS); empty: none.
  std::string events;
};

const Settings& CurrentSettings();

// For tests that run several simulated Macs in one process: forgets the
// settings and what was opened or learnt from them (answers, event log,
// faults, launches), so that the next use reads the environment afresh.
void ResetSessionForTesting();

// ".", ".." and repeated slashes folded without looking at the disk; ".."
// never climbs above "/", and a relative path is taken from "/".
std::string NormalizePath(std::string_view path);
// The folder an absolute path is in ("/" for "/x"), and its last name.
std::string Parent(std::string_view path);
std::string Name(std::string_view path);

// A Mac path as a host path under the root (always under it), and back. A
// host path outside the root maps to a text that is no absolute path, so
// that it never equals a path inside the simulated Mac.
std::string HostPath(std::string_view mac_path);
std::string MacPath(std::string_view host_path);

// X.app for an executable directly in X.app/Contents/MacOS; else empty.
std::string EnclosingBundle(const std::string& executable);

// The home Bin, .Trash in the home folder, as a host path.
std::string HomeBin();

// |host_path| with its links resolved as far as it resolves; a link that
// leads nowhere (dangling, or into a loop) and what follows it stay as
// written, as macOS keeps them. |*reached_bin| tells whether the path, as
// written or resolved, is the Bin or lies in it: what the Bin holds is
// private (macOS 10.15 and later, without Full Disk Access).
std::string ResolveLinksOutsideBins(const std::string& host_path,
                                    bool* reached_bin);
bool ReachesBin(const std::string& host_path);

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_SESSION_H_
