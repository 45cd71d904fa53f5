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
  const std::string shorter =
      resolved.starts_with("/private/") ? resolved.substr(8) : "";
  const bool exists =
      !shorter.empty() && ExistenceAtPath(shorter) == Existence::kExists;
  return std::make_shared<URL>(exists ? shorter : resolved, /*is_file=*/true);
}

}  // namespace platform
