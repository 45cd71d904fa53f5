// Bundles on the simulated Mac: directories whose Contents/Info.plist names
// their identifier. As with NSBundle, a bundle object is made once per path
// and keeps what it read there; reading an Info dictionary directly always
// reads the file as it is now.

#include "platform/bundle.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <map>

#include "platform/sim/objects.h"
#include "platform/sim/paths.h"
#include "platform/sim/plist.h"
#include "platform/sim/session.h"

namespace platform {
namespace {

constexpr char kIdentifierKey[] = "CFBundleIdentifier";

// The bundle objects made so far, by Mac path, for the life of the process.
std::map<std::string, BundleRef>& MadeBundles() {
  static std::map<std::string, BundleRef> bundles;
  return bundles;
}

bool IsDirectory(const std::string& host_path) {
  struct stat st;
  return stat(host_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// The root plays no part here: the tool's own bundle is wherever its
// executable really is.
BundleRef MainBundle() {
  auto bundle = std::make_shared<Bundle>();
  bundle->read = true;
  char executable[PATH_MAX];
  if (realpath("/proc/self/exe", executable)) {
    const std::string enclosing = sim::EnclosingBundle(executable);
    if (!enclosing.empty())
      bundle->identifier = sim::InfoPlistString(enclosing, kIdentifierKey);
  }
  return bundle;
}

BundleRef BundleWithURL(const URLRef& url) {
  if (!url || !url->is_file) return nullptr;
  const std::string path = sim::NormalizePath(url->text);
  const std::string host = sim::HostPath(path);
  if (!IsDirectory(host)) return nullptr;
  BundleRef& made = MadeBundles()[path];
  if (!made) {
    auto bundle = std::make_shared<Bundle>();
    bundle->directory = host;
    made = std::move(bundle);
  }
  return made;
}

std::optional<std::string> BundleIdentifier(const BundleRef& bundle) {
  if (!bundle) return std::nullopt;
  if (!bundle->read) {
    bundle->read = true;
    bundle->identifier =
        sim::InfoPlistString(bundle->directory, kIdentifierKey);
  }
  return bundle->identifier;
}

std::optional<std::string> IdentifierFromInfoDictionaryInDirectory(
    const URLRef& url) {
  if (!url || !url->is_file) return std::nullopt;
  const std::string host = sim::HostPath(url->text);
  if (!IsDirectory(host)) return std::nullopt;
  return sim::InfoPlistString(host, kIdentifierKey);
}

}  // namespace platform

namespace sim {

void ForgetBundles() { platform::MadeBundles().clear(); }

}  // namespace sim
