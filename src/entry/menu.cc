#include "entry/menu.h"

#include <optional>
#include <string>

#include "dialogs/alert.h"
#include "flows/repair.h"
#include "flows/uninstall.h"
#include "platform/bundle.h"

Variant VariantOf(const platform::BundleRef& own) {
  const std::optional<std::string> identifier = platform::BundleIdentifier(own);
  if (identifier && identifier->ends_with(".uninstaller"))
    return Variant::kUninstaller;
  return platform::IsInfoDictionaryRead(own) ? Variant::kRepair
                                             : Variant::kUnknown;
}

void RunMaintenanceMenu() {
  const platform::ModalResponse choice =
      RunAlert("Tesvar maintenance",
               "Choose permission repair if Tesvar remains installed but "
               "keyboard access is stuck. Choose uninstall to remove the "
               "installed app.",
               {"Cancel", "Repair keyboard permissions", "Uninstall Tesvar"});
  if (choice == platform::kSecondButtonReturn) {
    Repair();
  } else if (choice == platform::kThirdButtonReturn) {
    Uninstall();
  }
}
