#include "guards/check_target.h"

#include <optional>
#include <string>

#include "dialogs/alert.h"
#include "platform/bundle.h"
#include "platform/file_manager.h"
#include "platform/url.h"
#include "shared/constants.h"

namespace {

// A link at the install path, or at any folder above it, changes the
// resolved path: the item is then not the one installed at AppPath.
bool IsReachedWithoutLinks(const platform::URLRef& url) {
  return platform::Path(url) ==
         platform::Path(platform::URLByResolvingSymlinksInPath(url));
}

}  // namespace

bool IsExpectedInstallation() {
  const platform::URLRef url = platform::FileURLWithPath(AppPath);
  const bool reached_without_links = IsReachedWithoutLinks(url);
  // The identifier is read whatever the path test gave, and compared by its
  // full length: an absent one never matches. It is read from the file as
  // it is now, never through a bundle object: the platform keeps one of
  // those per path for the life of the process, so a second test would see
  // what the first one read, whatever has been put at the path since.
  const std::optional<std::string> identifier =
      platform::IdentifierFromInfoDictionaryInDirectory(url);
  return reached_without_links && identifier == AppID;
}

void ShowInstallationRefusal() {
  RunAlert("Installation could not be verified",
           std::string("The app at /Applications/Tesvar.app is not the "
                       "expected Tesvar installation. Nothing was removed or "
                       "reset. Contact ") +
               SupportEmail + ".",
           {"Done"});
}

bool CheckTarget() {
  if (!platform::FileExistsAtPath(AppPath)) return true;
  if (IsExpectedInstallation()) return true;
  ShowInstallationRefusal();
  return false;
}
