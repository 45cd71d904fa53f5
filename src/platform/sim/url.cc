// The simulated Mac's URLs: file URLs, links and their resolution.

#include "platform/url.h"

#include "platform/file_manager.h"
#include "platform/sim/faults.h"
#include "platform/sim/objects.h"
#include "platform/sim/session.h"

namespace platform {

URLRef FileURLWithPath(const std::string& path) {
  return std::make_shared<URL>(path, /*is_file=*/true);
}

URLRef URLWithString(const std::string& string) {
  if (sim::FaultAt("URLWithString")) return nullptr;
  return std::make_shared<URL>(string, /*is_file=*/false);
}

std::string Path(const URLRef& url) {
  return url && url->is_file ? url->text : std::string();
}

URLRef URLByResolvingSymlinksInPath(const URLRef& url) {
  if (sim::FaultAt("URLByResolvingSymlinksInPath")) return nullptr;
  if (!url || !url->is_file) return url;
  bool reached_bin = false;
  const std::string resolved = sim::MacPath(
      sim::ResolveLinksOutsideBins(sim::HostPath(url->text), &reached_bin));
  // The Bin is private: nothing in it, nor the Bin itself, is looked at.
  if (reached_bin) return nullptr;
  // As NSURL does: "/private/var/x" is "/var/x" when that names an existing
  // file, here through the simulated Mac's /var, a link to /private/var.
  const bool strip = resolved.starts_with("/private/") &&
                     ExistenceAtPath(resolved.substr(8)) == Existence::kExists;
  return FileURLWithPath(strip ? resolved.substr(8) : resolved);
}

}  // namespace platform
