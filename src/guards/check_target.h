// The first guard of both jobs: the item at the install path, if any, is the
// expected Tesvar.
#ifndef TESVAR_GUARDS_CHECK_TARGET_H_
#define TESVAR_GUARDS_CHECK_TARGET_H_

#include "platform/folder.h"

// What CheckTarget found at AppPath.
enum class Target {
  kNothingInstalled,  // Nothing is known to be there.
  kVerified,          // The item there passed VerifyTarget.
  kRefused,           // Another item, or one that cannot be looked at.
};

// Looks at AppPath and, for kRefused, shows RefuseTarget's dialog. Nothing
// is changed either way; the caller goes on unless the target was refused.
Target CheckTarget();

// The check's test of the item at AppPath: a folder reached without
// symbolic links whose Info.plist, read through the folder held open, has
// the identifier AppID. Returns that folder, still held, so that whatever
// is later done with it concerns the very item that passed; null when the
// item does not pass, or cannot be looked at.
platform::FolderRef VerifyTarget();

// Whether the held |folder| is the item at AppPath, as the system names
// where it is now: asked by the test, and again right before a request that
// can only name the path.
bool IsAtInstallPath(const platform::FolderRef& folder);

// The check's refusal, whose text says that nothing was removed or reset.
void RefuseTarget();

#endif  // TESVAR_GUARDS_CHECK_TARGET_H_
