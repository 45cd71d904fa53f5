#include "guards/quit_installed_app.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/alert.h"
#include "platform/file_manager.h"
#include "platform/folder.h"
#include "platform/running_application.h"
#include "platform/url.h"
#include "shared/bounded_wait.h"
#include "shared/constants.h"

namespace {

// Where an instance was launched from, as far as its bundle location tells.
enum class Origin {
  // Its folder is the install folder, however its location is spelt (a
  // link, /System/Volumes/Data in front, another letter case).
  kInstallPath,
  // Its folder is another folder that exists.
  kElsewhere,
  // No bundle location, one that leads where the platform may not look, one
  // that leads nowhere (a link above it gone since the launch), a folder
  // that cannot be opened or told apart, or an install path that cannot be:
  // it may be the installed app as well as a copy.
  kUnplaced,
};

// The identity of the folder at the install path, itself (never a link's
// target), or none when nothing is there; absent when that cannot be told,
// as when a link stands there or the folder cannot be opened.
std::optional<std::optional<platform::FileIdentity>> InstallFolder() {
  const platform::FolderRef folder =
      platform::OpenFolder(platform::FileURLWithPath(AppPath));
  if (folder) {
    const std::optional<platform::FileIdentity> identity =
        platform::IdentityOfFolder(folder);
    if (identity) return identity;
    return std::nullopt;
  }
  if (platform::ExistenceAtPath(AppPath) == platform::Existence::kNothing)
    return std::optional<platform::FileIdentity>();
  return std::nullopt;
}

// The install folder is looked at before and after the instance's own: an
// item put at the install path between the looks (the installed app moved
// aside as the instance's folder is asked) would make the installed app
// look like a copy elsewhere, so a change there leaves the instance
// unplaced.
Origin OriginOf(const platform::RunningApplicationRef& app) {
  const std::optional<std::optional<platform::FileIdentity>> before =
      InstallFolder();
  if (!before) return Origin::kUnplaced;
  const std::optional<platform::FileIdentity> folder = LaunchFolderOf(app);
  if (!folder) return Origin::kUnplaced;
  if (InstallFolder() != before) return Origin::kUnplaced;
  return *before == folder ? Origin::kInstallPath : Origin::kElsewhere;
}

// Copies of the app elsewhere are not ours; anything else may be.
bool MayBeOursAndRunning(const platform::RunningApplicationRef& app) {
  return !platform::IsTerminated(app) && OriginOf(app) != Origin::kElsewhere;
}

// One polite request, then the bounded wait. True when the instance closed.
bool QuitAndWait(const platform::RunningApplicationRef& app) {
  platform::Terminate(app);
  WaitWhile([&app] { return !platform::IsTerminated(app); }, kQuitTimeout);
  return platform::IsTerminated(app);
}

// "Did not finish closing": for an instance that was asked to quit and had not
// closed when its wait ended.
void ShowQuitTesvarFirst() {
  RunAlert("Quit Tesvar first",
           "Tesvar did not finish closing. Save any text in its Converter, "
           "quit Tesvar, then run this helper again. No force quit was "
           "performed.",
           {"Done"});
}

}  // namespace

std::optional<platform::FileIdentity> LaunchFolderOf(
    const platform::RunningApplicationRef& app) {
  const platform::URLRef bundle = platform::BundleURL(app);
  if (!bundle) return std::nullopt;
  const platform::URLRef resolved =
      platform::URLByResolvingSymlinksInPath(bundle);
  if (!resolved) return std::nullopt;
  return platform::IdentityOfFolder(platform::OpenFolder(resolved));
}

void ShowTesvarMayBeRunning() {
  RunAlert("Quit Tesvar first",
           "Tesvar may be running, and this helper did not ask it to quit: it "
           "was started again after the quit, or the helper could not tell "
           "what runs or where from. Save any text in its Converter, quit "
           "Tesvar, then run this helper again. Nothing was removed or "
           "reset. No force quit was performed.",
           {"Done"});
}

bool TesvarMayBeRunning() {
  const std::optional<std::vector<platform::RunningApplicationRef>> apps =
      platform::RunningApplicationsWithBundleIdentifier(AppID);
  return !apps || std::any_of(apps->begin(), apps->end(), MayBeOursAndRunning);
}

bool QuitInstalledApp() {
  const std::optional<std::vector<platform::RunningApplicationRef>> apps =
      platform::RunningApplicationsWithBundleIdentifier(AppID);
  // When the platform cannot tell what runs, Tesvar may be running: the step
  // declines, as for an instance that cannot be placed.
  if (!apps) {
    ShowTesvarMayBeRunning();
    return false;
  }
  // The instances are taken in order, and the first still in the way ends
  // the step. A copy elsewhere is left alone; one that cannot be placed is
  // never asked, since it is not known to be ours, and is out of the way
  // only if it has exited.
  for (const platform::RunningApplicationRef& app : *apps) {
    switch (OriginOf(app)) {
      case Origin::kElsewhere:
        break;
      case Origin::kInstallPath:
        if (QuitAndWait(app)) break;
        ShowQuitTesvarFirst();
        return false;
      case Origin::kUnplaced:
        if (platform::IsTerminated(app)) break;
        ShowTesvarMayBeRunning();
        return false;
    }
  }
  return true;
}
