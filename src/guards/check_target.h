// The first guard of both jobs: the item at the install path, if any, is the
// expected Tesvar.
#ifndef TESVAR_GUARDS_CHECK_TARGET_H_
#define TESVAR_GUARDS_CHECK_TARGET_H_

// True when nothing exists at AppPath, or when the item there is reached
// without symbolic links and carries the identifier AppID. Otherwise shows
// the refusal dialog and returns false; nothing is changed either way.
bool CheckTarget();

// The check's test of the item at AppPath: reached without symbolic links,
// with the identifier AppID in its Info.plist as that is on disk now. Both
// are read whatever the first gives, so every call sees the item there now.
bool IsExpectedInstallation();

// The check's refusal dialog, whose text says that nothing was removed or
// reset.
void ShowInstallationRefusal();

#endif  // TESVAR_GUARDS_CHECK_TARGET_H_
