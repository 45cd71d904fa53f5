// Bundles on the simulated Mac: directories whose Contents/Info.plist names
// their identifier.

#include "platform/bundle.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "platform/sim/objects.h"
#include "platform/sim/paths.h"
#include "platform/sim/plist.h"

namespace platform {

// The root plays no part here: the tool's own bundle is wherever its
// executable really is.
BundleRef MainBundle() {
  auto bundle = std::make_shared<Bundle>();
  char executable[PATH_MAX];
  if (realpath("/proc/self/exe", executable)) {
    const std::string enclosing = sim::EnclosingBundle(executable);
    if (!enclosing.empty())
      bundle->identifier =
          sim::InfoPlistString(enclosing, "CFBundleIdentifier");
  }
  return bundle;
}

BundleRef BundleWithURL(const URLRef& url) {
  if (!url || !url->is_file) return nullptr;
  const std::string host = sim::HostPath(url->text);
  struct stat st;
  if (stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  auto bundle = std::make_shared<Bundle>();
  bundle->identifier = sim::InfoPlistString(host, "CFBundleIdentifier");
  return bundle;
}

std::optional<std::string> BundleIdentifier(const BundleRef& bundle) {
  if (!bundle) return std::nullopt;
  return bundle->identifier;
}

}  // namespace platform
