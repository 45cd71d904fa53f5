#include "flows/uninstall.h"

#include <string>

#include "dialogs/alert.h"
#include "flows/binned_item.h"
#include "guards/check_target.h"
#include "guards/quit_installed_app.h"
#include "permissions/reset_permissions.h"
#include "platform/dialog.h"
#include "platform/file_manager.h"
#include "platform/folder.h"
#include "platform/url.h"
#include "platform/workspace.h"
#include "shared/constants.h"

namespace {

platform::CheckboxRef MakeCleanupCheckbox() {
  platform::CheckboxRef checkbox = platform::CheckboxWithTitle(
      "Clear Tesvar keyboard permissions for a clean reinstall");
  platform::SetState(checkbox, platform::kControlStateValueOn);
  platform::SetFrame(checkbox, {0.0, 0.0, 420.0, 42.0});
  return checkbox;
}

// What the user chose in the confirmation dialog.
enum class Choice {
  kCancel,
  kUninstallKeepingApprovals,
  kUninstallClearingApprovals,
};

// The confirmation with its permission-cleanup checkbox. The box's state
// when the user confirmed decides both the reset and the wording; nothing
// changes it afterwards.
Choice ConfirmUninstall() {
  const platform::AlertRef alert = Alert(
      "Uninstall Tesvar?",
      "Save any unsaved Converter text first. Tesvar will close and "
      "/Applications/Tesvar.app will move to the Bin. Your fonts, documents "
      "and account settings stay in place. Uninstalling does not cancel "
      "subscription billing or reset trial history.\n\nThe permission "
      "cleanup below applies only to Tesvar for your current Mac user. Other "
      "Mac users manage their own approvals.",
      {"Cancel", "Uninstall Tesvar"});
  platform::CheckboxRef checkbox = MakeCleanupCheckbox();
  platform::SetAccessoryView(alert, checkbox);
  if (platform::RunModal(alert) != platform::kSecondButtonReturn)
    return Choice::kCancel;
  return platform::State(checkbox) == platform::kControlStateValueOn
             ? Choice::kUninstallClearingApprovals
             : Choice::kUninstallKeepingApprovals;
}

// What became of Tesvar's approvals in this flow.
enum class Approvals {
  kKept,
  kReset,
  kResetUnconfirmed,  // At least one reset was not confirmed by macOS.
};

Approvals ResetApprovals() {
  return ResetPermissions().empty() ? Approvals::kReset
                                    : Approvals::kResetUnconfirmed;
}

// What a reset in this job did, said in the dialogs that end it without the
// move: the approvals are gone whether or not the app is.
std::string ApprovalsAfterTheResets(Approvals approvals) {
  switch (approvals) {
    case Approvals::kKept:
      return "";
    case Approvals::kReset:
      return " Tesvar's Accessibility and Input Monitoring approvals were "
             "reset: if you keep Tesvar, approve it again in System "
             "Settings.";
    case Approvals::kResetUnconfirmed:
      return " Tesvar's keyboard-permission resets ran, but macOS did not "
             "confirm every one: if you keep Tesvar, remove its old entries "
             "in Accessibility and Input Monitoring and approve it again.";
  }
  return "";
}

void ReportFailedMove(Approvals approvals) {
  const platform::ModalResponse choice = RunAlert(
      "Tesvar was not removed",
      "macOS could not move the app to the Bin. Quit Tesvar, then move "
      "/Applications/Tesvar.app to the Bin in Finder and approve the "
      "administrator prompt if requested. Your account settings, fonts and "
      "documents have not been deleted." +
          ApprovalsAfterTheResets(approvals),
      {"Show Applications", "Done"});
  if (choice == platform::kFirstButtonReturn) {
    platform::ActivateFileViewerSelectingURLs(
        {platform::FileURLWithPath(AppPath)});
  }
}

void ReportRemoval(Approvals approvals) {
  switch (approvals) {
    case Approvals::kResetUnconfirmed:
      RunAlert("App removed; permission cleanup incomplete",
               "The app was removed, but macOS did not confirm every "
               "permission reset. Before reinstalling, remove the old Tesvar "
               "entry in Accessibility and Input Monitoring where available. "
               "Close and reopen System Settings to refresh its list. Other "
               "apps and your documents were not changed.",
               {"Done"});
      return;
    case Approvals::kReset:
      RunAlert("Tesvar removed",
               "Tesvar was removed and macOS confirmed its keyboard-"
               "permission resets. Close and reopen System Settings if an "
               "old entry remains visible. After reinstalling, approve the "
               "new installed copy again. Fonts, documents and account data "
               "were kept.",
               {"Done"});
      return;
    case Approvals::kKept:
      RunAlert("Tesvar removed",
               "Tesvar was removed. Keyboard permissions were left unchanged "
               "as selected. Fonts, documents and account data were kept.",
               {"Done"});
      return;
  }
}

// Tesvar may be running after the resets (started by a launch agent while
// they ran, say), so the app was not moved: the dialog says what was done.
void ReportStartedDuringTheResets(Approvals approvals) {
  const std::string done =
      approvals == Approvals::kReset
          ? "Its Accessibility and Input Monitoring approvals were reset, "
            "but /Applications/Tesvar.app was not moved to the Bin."
          : "Its keyboard-permission resets ran, but macOS did not confirm "
            "every one, and /Applications/Tesvar.app was not moved to the "
            "Bin.";
  RunAlert("Quit Tesvar first",
           "Tesvar was started while this helper reset its keyboard "
           "permissions, or the helper could not rule that out. " +
               done +
               " Save any text in its Converter, quit Tesvar, then run this "
               "helper again. No force quit was performed.",
           {"Done"});
}

// The item at the install path no longer passes the installation check, and
// nothing was moved. Before any reset, the check's own refusal, whose
// "Nothing was removed or reset" is then true; after one, the failed move's
// dialog, which then says what the resets did.
void ReportItemNoLongerVerified(Approvals approvals) {
  if (approvals == Approvals::kKept) {
    ShowInstallationRefusal();
  } else {
    ReportFailedMove(approvals);
  }
}

// What the move to the Bin did with the item at the install path.
enum class Removal { kNothingThere, kMoved, kNotMoved, kNotVerified };

// |installed|: an item passed the installation check. When it has gone from
// the install path since, it was not removed: that counts as an item that
// no longer passes, never as nothing there.
Removal MoveInstallationToBin(bool installed) {
  const platform::Existence existence = platform::ExistenceAtPath(AppPath);
  if (existence == platform::Existence::kNothing)
    return installed ? Removal::kNotVerified : Removal::kNothingThere;
  // Since the installation check the tool has waited for Tesvar to quit and
  // for the resets, and the item may have been replaced meanwhile: it is
  // moved only if it still passes the check's test, held open from the test
  // through the move.
  const platform::FolderRef verified = existence == platform::Existence::kExists
                                           ? VerifiedInstallation()
                                           : nullptr;
  if (!verified) return Removal::kNotVerified;
  // Another item can still be put in its place between the test and the
  // move, and no move can be made on the condition that the item is the one
  // tested: the result is made to stay true instead. A removal is reported
  // only when the verified folder is what went to the Bin.
  platform::URLRef binned;
  if (!platform::TrashItemAtURL(platform::FileURLWithPath(AppPath), &binned) ||
      WhatWasBinned(verified, binned) != BinnedResult::kVerifiedFolder) {
    return Removal::kNotMoved;
  }
  // The held folder is closed on return, before any dialog: emptying the Bin
  // while the result is up must not find the item in use.
  return Removal::kMoved;
}

// Moves the item at the install path to the Bin and says what became of it.
// Nothing known to be at the install path counts as removed only when
// nothing passed the installation check either: there is nothing to move.
void RemoveApp(Approvals approvals, bool installed) {
  switch (MoveInstallationToBin(installed)) {
    case Removal::kNothingThere:
    case Removal::kMoved:
      ReportRemoval(approvals);
      return;
    case Removal::kNotMoved:
      ReportFailedMove(approvals);
      return;
    case Removal::kNotVerified:
      ReportItemNoLongerVerified(approvals);
      return;
  }
}

}  // namespace

void Uninstall() {
  const Choice choice = ConfirmUninstall();
  if (choice == Choice::kCancel) return;
  bool installed = false;
  if (!CheckTarget(&installed)) return;
  if (!QuitInstalledApp()) return;
  // Tesvar may have been started again as soon as it quit, or during the
  // resets: it is looked for before each, the resets and the move, and
  // nothing is reset or moved while it may run.
  if (TesvarMayBeRunning()) {
    ShowQuitTesvarFirst();
    return;
  }
  if (choice == Choice::kUninstallKeepingApprovals) {
    RemoveApp(Approvals::kKept, installed);
    return;
  }
  const Approvals approvals = ResetApprovals();
  if (TesvarMayBeRunning()) {
    ReportStartedDuringTheResets(approvals);
    return;
  }
  RemoveApp(approvals, installed);
}
