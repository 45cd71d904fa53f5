// The Bin of the simulated Mac, the home Bin only, and its privacy. As on
// macOS 10.15 and later for an app without Full Disk Access, what lies in
// the Bin cannot be listed, opened for reading or looked at through the
// platform layer; the layer may only make the Bin and move items into it.
#ifndef TESVAR_PLATFORM_SIM_BIN_H_
#define TESVAR_PLATFORM_SIM_BIN_H_

#include <string>
#include <string_view>

namespace sim {

// The user's home folder, a Mac path: $HOME, else the password database.
std::string HomeFolder();

// The home Bin, .Trash in the home folder, as a host path under the root.
std::string HomeBin();

// |host_path| with its links resolved as ResolveLinks does, without ever
// looking into the Bin (the home Bin, or where a link there leads):
// |*reached_bin| tells whether the path leads to it or into it, and the
// rest of the path is then kept as written.
std::string ResolveLinksOutsideBins(const std::string& host_path,
                                    bool* reached_bin);

// Whether looking up |host_path| would look at a Bin or at anything in one,
// through links too. Decided without looking inside any Bin.
bool ReachesBin(const std::string& host_path);

// Whether |host_path|, a path without links (as the kernel gives one for a
// descriptor), is a Bin or lies in one.
bool LiesInBin(const std::string& host_path);

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_BIN_H_
