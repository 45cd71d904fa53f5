// The simulated Mac's own bundle: the app bundle around the running
// executable, and the identifier in its Info.plist.

#include "platform/bundle.h"

#include <fcntl.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/sim/faults.h"
#include "platform/sim/plist.h"
#include "platform/sim/session.h"

namespace platform {

class Bundle {
 public:
  std::optional<std::string> identifier;
};

// The app bundle around the running executable; the root plays no part.
BundleRef MainBundle() {
  if (sim::FaultAt("MainBundle")) return nullptr;
  std::error_code error;  // Then no path, and no bundle around it.
  const std::string enclosing = sim::EnclosingBundle(
      std::filesystem::canonical("/proc/self/exe", error).string());
  return std::make_shared<Bundle>(
      enclosing.empty()
          ? std::nullopt
          : sim::InfoPlistStringAt(AT_FDCWD, enclosing + "/Contents/Info.plist",
                                   "CFBundleIdentifier"));
}

bool IsInfoDictionaryRead(const BundleRef& bundle) { return bundle != nullptr; }

std::optional<std::string> BundleIdentifier(const BundleRef& bundle) {
  if (sim::FaultAt("BundleIdentifier")) return std::nullopt;
  return bundle ? bundle->identifier : std::nullopt;
}

}  // namespace platform
