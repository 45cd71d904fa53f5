#include "entry/menu.h"

#include <optional>
#include <string>

#include "dialogs/alert.h"
#include "flows/repair.h"
#include "flows/uninstall.h"
#include "platform/bundle.h"

bool IsUninstallerVariant(const platform::BundleRef& own) {
  const std::optional<std::string> identifier = platform::BundleIdentifier(own);
  return identifier && identifier->ends_with(".uninstaller");
}

bool IsRepairVariant(const platform::BundleRef& own) {
  return platform::IsInfoDictionaryRead(own) && !IsUninstallerVariant(own);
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
