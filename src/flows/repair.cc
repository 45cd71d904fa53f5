#include "flows/repair.h"

#include <string>

#include "dialogs/alert.h"
#include "guards/check_target.h"
#include "guards/quit_installed_app.h"
#include "permissions/open_settings.h"
#include "permissions/reset_permissions.h"
#include "platform/folder.h"
#include "platform/url.h"
#include "platform/workspace.h"
#include "shared/constants.h"

namespace {

bool ConfirmRepair() {
  return RunAlert(
             "Repair Tesvar keyboard access?",
             "Save any unsaved Converter text first. This closes Tesvar and "
             "clears only its Accessibility and Input Monitoring approvals "
             "for your current Mac user. Other apps, fonts, documents and "
             "account data are not changed.\n\nAfterward you must approve "
             "/Applications/Tesvar.app again in System Settings. This helper "
             "cannot grant access for you.",
             {"Cancel", "Reset Tesvar permissions"}) ==
         platform::kSecondButtonReturn;
}

// The result dialog's title and text are chosen once, by whether every
// reset was confirmed, and stay the same on every pass.
std::string ResultTitle(const UnconfirmedList& unconfirmed) {
  return unconfirmed.empty() ? "Old Tesvar approvals were reset"
                             : "Permission repair needs another step";
}

std::string ResultText(const UnconfirmedList& unconfirmed) {
  if (unconfirmed.empty()) {
    return "1. Open the installed Tesvar app once.\n2. In Accessibility (or "
           "Device Control), add /Applications/Tesvar.app and allow "
           "access.\n3. In Input Monitoring, add the same installed app and "
           "allow access.\n4. Quit and reopen Tesvar.\n\nIf an old enabled "
           "entry is still visible, close and reopen System Settings. Remove "
           "that Tesvar entry with the minus button where available, then "
           "add the installed copy. The existing switch alone is not a "
           "verification of working access.";
  }
  return "macOS did not confirm every reset. In both permission panels, "
         "remove the old Tesvar entry with the minus button where "
         "available, then add /Applications/Tesvar.app again. If removal is "
         "unavailable, close and reopen System Settings. Contact support if "
         "it remains stuck.";
}

// The installed app is tested anew on every press, with the installation
// check's test: it may have been installed while the dialog was up, or
// replaced by another app, which is then not opened. The pane opens either
// way.
void OpenTesvarAndAccessibility() {
  // The request can only name the path, which macOS resolves in its own
  // time: the folder that passed is asked once more, right before the
  // request, whether the path still names it, so that only the moments from
  // that answer to the launch are left to an item put in its place.
  const platform::FolderRef verified = VerifyTarget();
  if (verified && platform::PathOfFolder(verified) == AppPath) {
    platform::OpenApplicationAtURL(platform::FileURLWithPath(AppPath),
                                   platform::DefaultOpenConfiguration());
  }
  OpenSettings(kAccessibilityAnchor);
}

// Shows the guidance until the user presses anything but the two pane
// buttons. Each pass shows a new alert.
void GuideUser(const std::string& title, const std::string& text) {
  for (;;) {
    const platform::ModalResponse choice = RunAlert(
        title, text,
        {"Open Tesvar & Accessibility", "Open Input Monitoring", "Done"});
    if (choice == platform::kFirstButtonReturn) {
      OpenTesvarAndAccessibility();
    } else if (choice == platform::kSecondButtonReturn) {
      OpenSettings(kInputMonitoringAnchor);
    } else {
      return;
    }
  }
}

}  // namespace

void Repair() {
  if (!ConfirmRepair()) return;
  if (CheckTarget() == Target::kRefused) return;
  if (!QuitInstalledApp()) return;
  // Tesvar may have been started again as soon as it quit: nothing is reset
  // while it may run.
  if (TesvarMayBeRunning()) {
    ShowTesvarMayBeRunning();
    return;
  }
  const UnconfirmedList unconfirmed = ResetPermissions();
  GuideUser(ResultTitle(unconfirmed), ResultText(unconfirmed));
}
