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

Origin OriginOf(const platform::RunningApplicationRef& app) {
  const std::optional<platform::FileIdentity> folder = LaunchFolderOf(app);
  if (!folder) return Origin::kUnplaced;
  const std::optional<std::optional<platform::FileIdentity>> install =
      InstallFolder();
  if (!install) return Origin::kUnplaced;
  return *install == folder ? Origin::kInstallPath : Origin::kElsewhere;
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

// Whether |app| is out of the way once its turn is over: a copy elsewhere
// is left alone; one launched from the install path is asked once and
// waited for; one that cannot be placed is never asked, since it is not
// known to be ours, and is out of the way only if it has exited.
bool IsOutOfTheWayAfterItsTurn(const platform::RunningApplicationRef& app) {
  switch (OriginOf(app)) {
    case Origin::kElsewhere:
      return true;
    case Origin::kInstallPath:
      return QuitAndWait(app);
    case Origin::kUnplaced:
      return platform::IsTerminated(app);
  }
  return false;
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

void ShowQuitTesvarFirst() {
  RunAlert("Quit Tesvar first",
           "Tesvar did not finish closing. Save any text in its Converter, "
           "quit Tesvar, then run this helper again. No force quit was "
           "performed.",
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
  // When the platform cannot tell what runs, Tesvar may be running: that
  // counts as an instance that did not close, never as none at all. The
  // instances are taken in order, and the first still in the way ends the
  // step.
  const bool closed = apps && std::all_of(apps->begin(), apps->end(),
                                          IsOutOfTheWayAfterItsTurn);
  if (!closed) ShowQuitTesvarFirst();
  return closed;
}
