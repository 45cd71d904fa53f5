// The choice of the job by the tool's own bundle identifier, and the
// uninstaller variant's maintenance menu.
#ifndef TESVAR_ENTRY_MENU_H_
#define TESVAR_ENTRY_MENU_H_

#include "platform/bundle.h"

// True when the tool's own bundle identifier ends in ".uninstaller".
bool IsUninstallerVariant(const platform::BundleRef& own);

// True for the repair variant: any other identifier, or none. False when
// the tool's Info.plist could not be read: which variant it is cannot be
// told.
bool IsRepairVariant(const platform::BundleRef& own);

// Shows the menu once and runs the chosen job, if any.
void RunMaintenanceMenu();

#endif  // TESVAR_ENTRY_MENU_H_
