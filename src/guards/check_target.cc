#include "guards/check_target.h"

#include <string>

#include "dialogs/alert.h"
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

platform::FolderRef VerifyTarget() {
  const platform::URLRef url = platform::FileURLWithPath(AppPath);
  // The folder itself, never what a link at the install path leads to.
  const platform::FolderRef folder = platform::OpenFolder(url);
  if (!folder || !IsReachedWithoutLinks(url)) return nullptr;
  // Where the held folder is, said by the system after the path test: it is
  // the item at AppPath now, reached without links, and the identifier
  // below is read from it, whatever is put at the path meanwhile.
  if (!IsAtInstallPath(folder)) return nullptr;
  if (platform::IdentifierInFolder(folder) != AppID) return nullptr;
  return folder;
}

bool IsAtInstallPath(const platform::FolderRef& folder) {
  return platform::PathOfFolder(folder) == AppPath;
}

void RefuseTarget() {
  RunAlert("Installation could not be verified",
           std::string("The app at ") + AppPath +
               " is not the expected Tesvar installation. Nothing was "
               "removed or reset. Contact " +
               SupportEmail + ".",
           {"Done"});
}

Target CheckTarget() {
  // Only an install path known to be empty counts as nothing installed; one
  // that cannot be looked at (no permission, say) is refused like another
  // app, with nothing reset or moved.
  switch (platform::ExistenceAtPath(AppPath)) {
    case platform::Existence::kNothing:
      return Target::kNothingInstalled;
    case platform::Existence::kExists:
      if (VerifyTarget()) return Target::kVerified;
      break;
    case platform::Existence::kUnknown:
      break;
  }
  RefuseTarget();
  return Target::kRefused;
}
