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
#include "shared/services.h"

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
      "Save any unsaved Converter text first. Tesvar will close and " +
          std::string(AppPath) +
          " will move to the Bin. Your fonts, documents and account settings "
          "stay in place. Uninstalling does not cancel "
          "subscription billing or reset trial history.\n\nThe permission "
          "cleanup below applies only to Tesvar for your current Mac user. "
          "Other Mac users manage their own approvals.",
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

// What the resets did, said once for every dialog that ends the job other
// than with its result: the approvals are gone whether or not the app is.
std::string ResetsSentence(Approvals approvals) {
  switch (approvals) {
    case Approvals::kKept:
      return "Keyboard permissions were left unchanged as selected.";
    case Approvals::kReset:
      return "Tesvar's " + PaneNames() +
             " approvals were reset: if you keep Tesvar, approve it again in "
             "System Settings.";
    case Approvals::kResetUnconfirmed:
      return "Tesvar's keyboard-permission resets ran, but macOS did not "
             "confirm every one: if you keep Tesvar, remove its old entries "
             "in " +
             PaneNames() + " and approve it again.";
  }
  return "";
}

// What to do when Tesvar is no longer where the job can act on it.
std::string PutItBack() {
  return std::string(" If Tesvar is still on this Mac, put it back at ") +
         AppPath +
         " and run this helper again. Your account settings, fonts and "
         "documents have not been deleted.";
}

// The move was tried and failed, with the folder that passed the check
// still at the install path: the text stands whatever the resets gave, and
// does not mention them. "Show Applications" selects the item there only if
// it still passes the check at that press.
void ReportFailedMove() {
  const platform::ModalResponse choice = RunAlert(
      "Tesvar was not removed",
      std::string("macOS could not move the app to the Bin. Quit Tesvar, "
                  "then move ") +
          AppPath +
          " to the Bin in Finder and approve the administrator prompt if "
          "requested. Your account settings, fonts and documents have not "
          "been deleted.",
      {"Show Applications", "Done"});
  if (choice != platform::kFirstButtonReturn) return;
  // Finder is told a path, which it resolves in its own time: the folder
  // that passes is asked once more, right before the request, whether the
  // path still names it.
  const platform::FolderRef verified = VerifyTarget();
  if (verified && IsAtInstallPath(verified)) {
    platform::ActivateFileViewerSelectingURLs(
        {platform::FileURLWithPath(AppPath)});
  }
}

// Nothing was moved, and the item at the install path is not known to be
// the one that passed the check: no move is said to have failed, and
// nothing there is offered to the user to move or shown in Finder.
void ReportNothingMoved(Approvals approvals) {
  RunAlert("Tesvar was not removed",
           std::string("Nothing was moved to the Bin: when this helper came "
                       "to move it, ") +
               AppPath +
               " could not be confirmed as the expected Tesvar installation. "
               "Tesvar may have been moved or replaced while the helper ran. " +
               ResetsSentence(approvals) + PutItBack(),
           {"Done"});
}

// The move took another item than the folder that passed the check: that
// folder is elsewhere, so Tesvar was not removed.
void ReportOtherItemMoved(Approvals approvals) {
  RunAlert("Tesvar was not removed",
           std::string("The item that macOS moved from ") + AppPath +
               " to the Bin is not the Tesvar this helper checked: Tesvar "
               "was moved or replaced just before the move. Look in the Bin "
               "for what was moved, and drag it back if you need it. " +
               ResetsSentence(approvals) + PutItBack(),
           {"Done"});
}

// The move was reported done, but where the folder that passed the check
// went cannot be told: no removal is claimed.
void ReportUnconfirmedMove(Approvals approvals) {
  RunAlert("Removal could not be confirmed",
           std::string("macOS reported that it moved ") + AppPath +
               " to the Bin, but this helper could not confirm that what it "
               "moved is the Tesvar it checked. Look for Tesvar in the Bin; "
               "if it is not there, it was moved or replaced while this "
               "helper ran and is still on this Mac. " +
               ResetsSentence(approvals) +
               " Fonts, documents and account data were kept.",
           {"Done"});
}

void ReportRemoval(Approvals approvals) {
  switch (approvals) {
    case Approvals::kResetUnconfirmed:
      RunAlert(
          "App removed; permission cleanup incomplete",
          "The app was removed, but macOS did not confirm every "
          "permission reset. Before reinstalling, remove the old Tesvar "
          "entry in " +
              PaneNames() +
              " where available. Close and reopen System Settings to refresh "
              "its list. Other apps and your documents were not changed.",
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
  RunAlert("Quit Tesvar first",
           "Tesvar was started while this helper reset its keyboard "
           "permissions, or the helper could not rule that out, so " +
               std::string(AppPath) + " was not moved to the Bin. " +
               ResetsSentence(approvals) +
               " Save any text in its Converter, quit Tesvar, then run this "
               "helper again. No force quit was performed.",
           {"Done"});
}

// What became of the item at the install path.
enum class Removal {
  kNothingThere,     // Nothing was installed, and nothing is there.
  kMoved,            // The folder that passed the check is in the Bin.
  kMoveFailed,       // Not moved; that folder is still at the install path.
  kNotVerified,      // Not moved: what is there no longer passes the test.
  kNothingMoved,     // Not moved, and that folder is not known to be there.
  kOtherItemMoved,   // Another item went to the Bin in its place.
  kMoveUnconfirmed,  // Moved, but where that folder went cannot be told.
};

// After a failed move: whether the folder that passed the check is still
// at the install path, so that the failure's words hold.
Removal AfterFailedMove(const platform::FolderRef& verified) {
  return IsAtInstallPath(verified) ? Removal::kMoveFailed
                                   : Removal::kNothingMoved;
}

Removal MoveInstallationToBin(Target target) {
  const platform::Existence existence = platform::ExistenceAtPath(AppPath);
  // An item that passed the check and has gone from the install path since
  // was not removed by this job: that is never nothing there.
  if (existence == platform::Existence::kNothing)
    return target == Target::kVerified ? Removal::kNothingMoved
                                       : Removal::kNothingThere;
  // Since the installation check the tool has waited for Tesvar to quit and
  // for the resets, and the item may have been replaced meanwhile: it is
  // moved only if it still passes the check's test, held open from the test
  // through the move.
  const platform::FolderRef verified =
      existence == platform::Existence::kExists ? VerifyTarget() : nullptr;
  if (!verified) return Removal::kNotVerified;
  // Another item can still be put in its place between the test and the
  // move, and no move can be made on the condition that the item is the one
  // tested: the result is made to stay true instead. A removal is reported
  // only when the verified folder is known to be what went to the Bin.
  platform::URLRef binned;
  if (!platform::TrashItemAtURL(platform::FileURLWithPath(AppPath), &binned))
    return AfterFailedMove(verified);
  // The held folder is closed on return, before any dialog: emptying the Bin
  // while the result is up must not find the item in use.
  switch (WhatWasBinned(verified, binned)) {
    case BinnedResult::kVerifiedFolder:
      return Removal::kMoved;
    case BinnedResult::kNotTheVerifiedFolder:
      return Removal::kOtherItemMoved;
    case BinnedResult::kCannotTell:
      return Removal::kMoveUnconfirmed;
  }
  return Removal::kMoveUnconfirmed;
}

// Moves the item at the install path to the Bin and says what became of it.
// Nothing known to be at the install path counts as removed only when
// nothing passed the installation check either: there is nothing to move.
// Before any reset, an item there that no longer passes gets the check's
// own refusal, whose "Nothing was removed or reset" is then true; after
// one, a dialog that says what the resets did.
void RemoveApp(Approvals approvals, Target target) {
  switch (MoveInstallationToBin(target)) {
    case Removal::kNothingThere:
    case Removal::kMoved:
      ReportRemoval(approvals);
      return;
    case Removal::kMoveFailed:
      ReportFailedMove();
      return;
    case Removal::kNotVerified:
      if (approvals == Approvals::kKept) {
        RefuseTarget();
      } else {
        ReportNothingMoved(approvals);
      }
      return;
    case Removal::kNothingMoved:
      ReportNothingMoved(approvals);
      return;
    case Removal::kOtherItemMoved:
      ReportOtherItemMoved(approvals);
      return;
    case Removal::kMoveUnconfirmed:
      ReportUnconfirmedMove(approvals);
      return;
  }
}

}  // namespace

void Uninstall() {
  const Choice choice = ConfirmUninstall();
  if (choice == Choice::kCancel) return;
  const Target target = CheckTarget();
  if (target == Target::kRefused) return;
  if (!QuitInstalledApp()) return;
  // Tesvar may have been started again as soon as it quit, or during the
  // resets: it is looked for before each, the resets and the move, and
  // nothing is reset or moved while it may run.
  if (TesvarMayBeRunning()) {
    ShowTesvarMayBeRunning();
    return;
  }
  if (choice == Choice::kUninstallKeepingApprovals) {
    RemoveApp(Approvals::kKept, target);
    return;
  }
  const Approvals approvals = ResetApprovals();
  if (TesvarMayBeRunning()) {
    ReportStartedDuringTheResets(approvals);
    return;
  }
  RemoveApp(approvals, target);
}
