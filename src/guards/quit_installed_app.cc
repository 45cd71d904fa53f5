#include "guards/quit_installed_app.h"

#include <optional>
#include <vector>

#include "dialogs/alert.h"
#include "platform/running_application.h"
#include "platform/url.h"
#include "shared/bounded_wait.h"
#include "shared/constants.h"

namespace {

// Copies of the app elsewhere, and an instance without a bundle location,
// are not ours to quit.
bool IsLaunchedFromInstallPath(const platform::RunningApplicationRef& app) {
  const platform::URLRef bundle = platform::BundleURL(app);
  if (!bundle) return false;
  return platform::Path(platform::URLByResolvingSymlinksInPath(bundle)) ==
         AppPath;
}

// One polite request, then the bounded wait. True when the instance closed.
bool QuitAndWait(const platform::RunningApplicationRef& app) {
  platform::Terminate(app);
  WaitWhile([&app] { return !platform::IsTerminated(app); }, kQuitTimeout);
  return platform::IsTerminated(app);
}

// The "Quit Tesvar first" dialog; the step then declines.
bool DeclineUntilQuit() {
  RunAlert("Quit Tesvar first",
           "Tesvar did not finish closing. Save any text in its Converter, "
           "quit Tesvar, then run this helper again. No force quit was "
           "performed.",
           {"Done"});
  return false;
}

}  // namespace

bool TesvarStaysClosed() {
  const std::optional<std::vector<platform::RunningApplicationRef>> apps =
      platform::RunningApplicationsWithBundleIdentifier(AppID);
  if (!apps) return DeclineUntilQuit();
  for (const platform::RunningApplicationRef& app : *apps) {
    if (IsLaunchedFromInstallPath(app) && !platform::IsTerminated(app))
      return DeclineUntilQuit();
  }
  return true;
}

bool QuitInstalledApp() {
  const std::optional<std::vector<platform::RunningApplicationRef>> apps =
      platform::RunningApplicationsWithBundleIdentifier(AppID);
  // When the platform cannot tell what runs, Tesvar may be running: that
  // counts as an instance that did not close, never as none at all.
  if (!apps) return DeclineUntilQuit();
  for (const platform::RunningApplicationRef& app : *apps) {
    if (!IsLaunchedFromInstallPath(app)) continue;
    if (!QuitAndWait(app)) return DeclineUntilQuit();
  }
  return true;
}
