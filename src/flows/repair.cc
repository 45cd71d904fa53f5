#include "flows/repair.h"

#include <iterator>
#include <string>
#include <vector>

#include "dialogs/alert.h"
#include "guards/check_target.h"
#include "guards/quit_installed_app.h"
#include "permissions/open_settings.h"
#include "permissions/reset_permissions.h"
#include "platform/folder.h"
#include "platform/url.h"
#include "platform/workspace.h"
#include "shared/constants.h"
#include "shared/services.h"

namespace {

bool ConfirmRepair() {
  return RunAlert("Repair Tesvar keyboard access?",
                  "Save any unsaved Converter text first. This closes Tesvar "
                  "and clears only its " +
                      PaneNames() +
                      " approvals for your current Mac user. Other apps, "
                      "fonts, documents and account data are not "
                      "changed.\n\nAfterward you must approve " +
                      AppPath +
                      " again in System Settings. This helper cannot grant "
                      "access for you.",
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
           "Device Control), add " +
           std::string(AppPath) +
           " and allow access.\n3. In Input Monitoring, add the same "
           "installed app and allow access.\n4. Quit and reopen "
           "Tesvar.\n\nIf an old enabled entry is still visible, close and "
           "reopen System Settings. Remove that Tesvar entry with the minus "
           "button where available, then add the installed copy. The "
           "existing switch alone is not a verification of working access.";
  }
  return "macOS did not confirm every reset. In both permission panels, "
         "remove the old Tesvar entry with the minus button where "
         "available, then add " +
         std::string(AppPath) +
         " again. If removal is unavailable, close and reopen System "
         "Settings. Contact support if it remains stuck.";
}

// The installed app is tested anew on every press, with the installation
// check's test: it may have been installed while the dialog was up, or
// replaced by another app, which is then not opened.
void OpenInstalledTesvar() {
  // The request can only name the path, which macOS resolves in its own
  // time: the folder that passed is asked once more, right before the
  // request, whether the path still names it, so that only the moments from
  // that answer to the launch are left to an item put in its place.
  const platform::FolderRef verified = VerifyTarget();
  if (verified && IsAtInstallPath(verified)) {
    platform::OpenApplicationAtURL(platform::FileURLWithPath(AppPath),
                                   platform::DefaultOpenConfiguration());
  }
}

// One button for each privacy pane, in the table's order, the first of
// which opens Tesvar as well; then "Done".
std::vector<std::string> GuideButtons() {
  std::vector<std::string> buttons;
  for (const PrivacyService& service : kPrivacyServices) {
    buttons.push_back((buttons.empty() ? "Open Tesvar & " : "Open ") +
                      std::string(service.pane));
  }
  buttons.push_back("Done");
  return buttons;
}

// Shows the guidance until the user presses anything but a pane button.
// Each pass shows a new alert.
void GuideUser(const std::string& title, const std::string& text) {
  for (;;) {
    const long pane =
        RunAlert(title, text, GuideButtons()) - platform::kFirstButtonReturn;
    if (pane < 0 || pane >= std::ssize(kPrivacyServices)) return;
    // The pane opens whether or not Tesvar could be.
    if (pane == 0) OpenInstalledTesvar();
    OpenSettings(kPrivacyServices[pane].anchor);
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
