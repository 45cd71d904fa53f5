// The tool's own bundle on the simulated Mac: the app bundle around the
// running executable, wherever it really is; the root plays no part.

#include "platform/bundle.h"

#include <fcntl.h>

#include <filesystem>

#include "platform/sim/faults.h"
#include "platform/sim/io.h"
#include "platform/sim/objects.h"
#include "platform/sim/session.h"

namespace platform {

BundleRef MainBundle() {
  if (sim::FaultAt("MainBundle")) return nullptr;
  auto bundle = std::make_shared<Bundle>();
  std::error_code error;  // Then no path, and no bundle around it.
  const std::string enclosing = sim::EnclosingBundle(
      std::filesystem::canonical("/proc/self/exe", error).string());
  if (!enclosing.empty())
    bundle->identifier = sim::InfoPlistStringAt(
        AT_FDCWD, enclosing + "/Contents/Info.plist", "CFBundleIdentifier");
  return bundle;
}

bool IsInfoDictionaryRead(const BundleRef& bundle) { return bundle != nullptr; }

std::optional<std::string> BundleIdentifier(const BundleRef& bundle) {
  if (sim::FaultAt("BundleIdentifier")) return std::nullopt;
  return bundle ? bundle->identifier : std::nullopt;
}

}  // namespace platform
