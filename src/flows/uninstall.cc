#include "flows/uninstall.h"

#include <cstddef>
#include <string>

#include "dialogs/alert.h"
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

bool IsTicked(const platform::CheckboxRef& checkbox) {
  return platform::State(checkbox) == platform::kControlStateValueOn;
}

// The confirmation with its permission-cleanup checkbox. Returns the
// checkbox when the user confirmed, null otherwise.
platform::CheckboxRef ConfirmUninstall() {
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
  if (platform::RunModal(alert) != platform::kSecondButtonReturn) return {};
  return checkbox;
}

void ReportFailedMove() {
  const platform::ModalResponse choice = RunAlert(
      "Tesvar was not removed",
      "macOS could not move the app to the Bin. Quit Tesvar, then move "
      "/Applications/Tesvar.app to the Bin in Finder and approve the "
      "administrator prompt if requested. Your account settings, fonts and "
      "documents have not been deleted.",
      {"Show Applications", "Done"});
  if (choice == platform::kFirstButtonReturn) {
    platform::ActivateFileViewerSelectingURLs(
        {platform::FileURLWithPath(AppPath)});
  }
}

void ReportRemoval(const UnconfirmedList& unconfirmed, bool ticked) {
  std::string text;
  if (!unconfirmed.empty()) {
    text =
        "The app was removed, but macOS did not confirm every permission "
        "reset. Before reinstalling, remove the old Tesvar entry in "
        "Accessibility and Input Monitoring where available. Close and "
        "reopen System Settings to refresh its list. Other apps and your "
        "documents were not changed.";
  } else if (ticked) {
    text =
        "Tesvar was removed and macOS confirmed its keyboard-permission "
        "resets. Close and reopen System Settings if an old entry remains "
        "visible. After reinstalling, approve the new installed copy again. "
        "Fonts, documents and account data were kept.";
  } else {
    text =
        "Tesvar was removed. Keyboard permissions were left unchanged as "
        "selected. Fonts, documents and account data were kept.";
  }
  const std::string title = unconfirmed.empty()
                                ? "Tesvar removed"
                                : "App removed; permission cleanup incomplete";
  RunAlert(title, text, {"Done"});
}

// |path| cut before its last two components, the Bin and the item in it:
// the folder that holds the Bin ("" for the root). False when the path has
// fewer components.
bool SplitAboveBin(const std::string& path, std::string* above,
                   std::string* bin_and_item) {
  const std::size_t item = path.rfind('/');
  if (item == std::string::npos || item == 0) return false;
  const std::size_t bin = path.rfind('/', item - 1);
  if (bin == std::string::npos) return false;
  *above = path.substr(0, bin);
  *bin_and_item = path.substr(bin);
  return true;
}

// |path| with its links resolved; empty when it cannot be.
std::string Resolved(const std::string& path) {
  const platform::URLRef url = platform::URLByResolvingSymlinksInPath(
      platform::FileURLWithPath(path.empty() ? "/" : path));
  return url ? platform::Path(url) : std::string();
}

// Whether |held|, where the folder says it is (with no link in it: the
// system names it so), and |binned|, where the move says it put the item
// (spelt from the home as the user's record gives it, which may be reached
// through a link), name one item: the same name in a Bin of the same name,
// in the folder that |binned|'s names once its links are resolved. Only
// that folder is resolved, never the Bin or what it holds, which macOS
// keeps private; |held| is never resolved again, since its folders may have
// been replaced by links since the system named them. Resolution takes a
// leading /private off, which the system's name keeps.
bool NameOneItem(const std::string& held, const std::string& binned) {
  if (held == binned) return true;
  std::string held_above, held_tail, binned_above, binned_tail;
  if (!SplitAboveBin(held, &held_above, &held_tail) ||
      !SplitAboveBin(binned, &binned_above, &binned_tail) ||
      held_tail != binned_tail) {
    return false;
  }
  const std::string resolved = Resolved(binned_above);
  return !resolved.empty() &&
         (held_above == resolved || held_above == "/private" + resolved);
}

// Whether the verified folder is what the move took: asked of the folder
// itself, where it is now (never of anything in the Bin). True when that
// cannot be told, as when the platform did not say where the moved item
// went: the move of the item at the install path was made, and that item
// had passed the test just before.
bool MovedTheVerifiedFolder(const platform::FolderRef& verified,
                            const platform::URLRef& binned) {
  const std::string now = platform::PathOfFolder(verified);
  return !binned || now.empty() || NameOneItem(now, platform::Path(binned));
}

// Moves the item at the install path to the Bin and says what became of it.
// |ticked|: the approvals were reset in this flow. |installed|: an item
// passed the installation check.
void RemoveApp(const UnconfirmedList& unconfirmed, bool ticked,
               bool installed) {
  // Nothing known to be at the install path counts as removed: there is
  // nothing to move. When the item that passed the check has gone from
  // there since, it was not removed: it is refused as one that no longer
  // passes.
  const platform::Existence existence = platform::ExistenceAtPath(AppPath);
  if (existence == platform::Existence::kNothing && !installed) {
    ReportRemoval(unconfirmed, ticked);
    return;
  }
  // Since the installation check the tool has waited for Tesvar to quit and
  // for the resets, and the item may have been replaced meanwhile: it is
  // moved only if it still passes the check's test, held open from the test
  // through the move. Otherwise the refusal, whose "Nothing was removed or
  // reset" holds only when no reset ran.
  const platform::FolderRef verified = existence == platform::Existence::kExists
                                           ? VerifiedInstallation()
                                           : nullptr;
  if (!verified) {
    if (ticked) {
      ReportFailedMove();
    } else {
      ShowInstallationRefusal();
    }
    return;
  }
  // Another item can still be put in its place between the test and the
  // move, and no move can be made on the condition that the item is the one
  // tested: the result is made to stay true instead. A removal is reported
  // only when the verified folder is what went to the Bin.
  platform::URLRef binned;
  if (!platform::TrashItemAtURL(platform::FileURLWithPath(AppPath), &binned) ||
      !MovedTheVerifiedFolder(verified, binned)) {
    ReportFailedMove();
    return;
  }
  ReportRemoval(unconfirmed, ticked);
}

}  // namespace

void Uninstall() {
  const platform::CheckboxRef checkbox = ConfirmUninstall();
  if (!checkbox) return;
  bool installed = false;
  if (!CheckTarget(&installed)) return;
  if (!QuitInstalledApp()) return;
  // The box's state when the user confirmed decides both the reset and the
  // wording; nothing changes it afterwards.
  const bool ticked = IsTicked(checkbox);
  // Tesvar may have been started again since it quit: nothing is reset or
  // moved while it runs.
  if (ticked && !TesvarStaysClosed()) return;
  const UnconfirmedList unconfirmed =
      ticked ? ResetPermissions() : UnconfirmedList{};
  if (!TesvarStaysClosed()) return;
  RemoveApp(unconfirmed, ticked, installed);
}
