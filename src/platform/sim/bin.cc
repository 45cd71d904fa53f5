#include "platform/sim/bin.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/sim/paths.h"
#include "platform/sim/session.h"

namespace sim {
namespace {

// The home Bin as configured and where it is, links followed: looked at to
// see where it is, never what is in it.
struct HomeBinPlaces {
  std::string path;
  std::string resolved;
};

HomeBinPlaces CurrentHomeBin() {
  std::string bin = HomeBin();
  std::string resolved = ResolveLinks(bin);
  return {std::move(bin), std::move(resolved)};
}

bool IsBinOf(const HomeBinPlaces& home, std::string_view host_path) {
  return host_path == home.path || host_path == home.resolved;
}

}  // namespace

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
    return entry->pw_dir;
  return "/";
}

std::string HomeBin() { return HostPath(HomeFolder() + "/.Trash"); }

std::string ResolveLinksOutsideBins(const std::string& host_path,
                                    bool* reached_bin) {
  const HomeBinPlaces home = CurrentHomeBin();
  return ResolveLinks(
      host_path, [&home](std::string_view p) { return IsBinOf(home, p); },
      reached_bin);
}

bool ReachesBin(const std::string& host_path) {
  bool reached = false;
  ResolveLinksOutsideBins(host_path, &reached);
  return reached;
}

bool LiesInBin(const std::string& host_path) {
  const HomeBinPlaces home = CurrentHomeBin();
  for (std::string_view path = host_path; !path.empty() && path != "/";) {
    if (IsBinOf(home, path)) return true;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) break;
    path = path.substr(0, slash);
  }
  return false;
}

}  // namespace sim
