// The tool's entry: the plan report for scripts, otherwise one maintenance
// job chosen by the tool's own bundle identifier. The exit status is always
// 0; every outcome the user needs to know about is told in a dialog.

#include "entry/menu.h"
#include "entry/plan.h"
#include "flows/repair.h"
#include "platform/application.h"
#include "platform/bundle.h"

namespace {

// Makes the process a foreground application whose dialogs come to the front.
// The main event loop is never started: each dialog runs its own.
void SetUpApplication() {
  platform::SharedApplication();
  platform::SetActivationPolicy(platform::kActivationPolicyRegular);
  platform::ActivateIgnoringOtherApps(true);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (IsPlanRequested(argc, argv)) {
    PrintPlanReport();
    return 0;
  }
  SetUpApplication();
  switch (VariantOf(platform::MainBundle())) {
    case Variant::kUninstaller:
      RunMaintenanceMenu();
      break;
    case Variant::kRepair:
      Repair();
      break;
    case Variant::kUnknown:
      // The tool offers no job rather than guess: the menu would offer the
      // uninstall to the repair variant, and the repair would stand in for
      // the menu.
      break;
  }
  return 0;
}
