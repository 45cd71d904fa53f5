#include "guards/quit_installed_app.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/alert.h"
#include "platform/file_manager.h"
#include "platform/running_application.h"
#include "platform/url.h"
#include "shared/bounded_wait.h"
#include "shared/constants.h"

namespace {

// Where an instance was launched from, as far as its bundle location tells.
enum class Origin {
  kInstallPath,
  kElsewhere,
  // No bundle location, one that leads where the platform may not look, one
  // that leads nowhere (a link above it gone since the launch), or the
  // install path with a link there now: it may be the installed app as well
  // as a copy.
  kUnplaced,
};

Origin OriginOf(const platform::RunningApplicationRef& app) {
  const platform::URLRef bundle = platform::BundleURL(app);
  if (!bundle) return Origin::kUnplaced;
  const platform::URLRef resolved =
      platform::URLByResolvingSymlinksInPath(bundle);
  if (!resolved) return Origin::kUnplaced;
  const std::string path = platform::Path(resolved);
  if (path == AppPath) return Origin::kInstallPath;
  // Launched from the install path, where a link stands now: it may be the
  // installed app, moved since, as well as a copy.
  if (platform::Path(bundle) == AppPath) return Origin::kUnplaced;
  return platform::ExistenceAtPath(path) == platform::Existence::kExists
             ? Origin::kElsewhere
             : Origin::kUnplaced;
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
