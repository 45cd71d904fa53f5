// Links into the privacy panes of System Settings.
#ifndef TESVAR_PERMISSIONS_OPEN_SETTINGS_H_
#define TESVAR_PERMISSIONS_OPEN_SETTINGS_H_

#include <string>

// Asks the workspace to open System Settings at the privacy pane named by
// |anchor| (one of kPrivacyServices' anchors): the fixed link prefix
// followed directly by the anchor, unescaped.
// Returns at once; the outcome is not observed.
void OpenSettings(const std::string& anchor);

#endif  // TESVAR_PERMISSIONS_OPEN_SETTINGS_H_
