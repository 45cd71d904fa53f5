// The choice of the job by the tool's own bundle identifier, and the
// uninstaller variant's maintenance menu.
#ifndef TESVAR_ENTRY_MENU_H_
#define TESVAR_ENTRY_MENU_H_

#include "platform/bundle.h"

// Which of the tool's builds this is, by its own bundle identifier.
enum class Variant {
  kUninstaller,  // The identifier ends in ".uninstaller": the menu.
  kRepair,       // Any other identifier, or none: the repair at once.
  // The tool's Info.plist could not be read, so which build it is cannot be
  // told.
  kUnknown,
};

Variant VariantOf(const platform::BundleRef& own);

// Shows the menu once and runs the chosen job, if any.
void RunMaintenanceMenu();

#endif  // TESVAR_ENTRY_MENU_H_
