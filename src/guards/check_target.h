// The first guard of both jobs: the item at the install path, if any, is the
// expected Tesvar.
#ifndef TESVAR_GUARDS_CHECK_TARGET_H_
#define TESVAR_GUARDS_CHECK_TARGET_H_

#include "platform/folder.h"

// True when nothing is known to be at AppPath, or when the item there passes
// VerifiedInstallation. Otherwise (another item, or one that cannot be
// looked at) shows the refusal dialog and returns false; nothing is changed
// either way. |*installed|, when given, says whether an item passed (else
// nothing was there).
bool CheckTarget(bool* installed = nullptr);

// The check's test of the item at AppPath: a folder reached without
// symbolic links whose Info.plist, read through the folder held open, has
// the identifier AppID. Returns that folder, still held, so that whatever
// is later done with it concerns the very item that passed; null when the
// item does not pass, or cannot be looked at.
platform::FolderRef VerifiedInstallation();

// The check's refusal dialog, whose text says that nothing was removed or
// reset.
void ShowInstallationRefusal();

#endif  // TESVAR_GUARDS_CHECK_TARGET_H_
