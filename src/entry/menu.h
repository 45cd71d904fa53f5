// The uninstaller variant's maintenance menu.
#ifndef TESVAR_ENTRY_MENU_H_
#define TESVAR_ENTRY_MENU_H_

// True when the tool's own bundle identifier ends in ".uninstaller". False
// without an identifier.
bool IsUninstallerVariant();

// Shows the menu once and runs the chosen job, if any.
void RunMaintenanceMenu();

#endif  // TESVAR_ENTRY_MENU_H_
