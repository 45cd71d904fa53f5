#include "guards/quit_installed_app.h"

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

}  // namespace

bool QuitInstalledApp() {
  for (const platform::RunningApplicationRef& app :
       platform::RunningApplicationsWithBundleIdentifier(AppID)) {
    if (!IsLaunchedFromInstallPath(app)) continue;
    if (!QuitAndWait(app)) {
      RunAlert("Quit Tesvar first",
               "Tesvar did not finish closing. Save any text in its "
               "Converter, quit Tesvar, then run this helper again. No force "
               "quit was performed.",
               {"Done"});
      return false;
    }
  }
  return true;
}
