// The second guard of both jobs: running copies of the installed app close.
#ifndef TESVAR_GUARDS_QUIT_INSTALLED_APP_H_
#define TESVAR_GUARDS_QUIT_INSTALLED_APP_H_

#include <optional>

#include "platform/file_manager.h"
#include "platform/running_application.h"

// Seconds that one instance has to close after its quit request.
inline constexpr double kQuitTimeout = 10.0;

// Asks each running instance launched from AppPath to quit, one at a time,
// and waits up to kQuitTimeout for each. True when all have closed or there
// were none. When one is still running, shows "Quit Tesvar first" and
// returns false; later instances are left alone. Never forces a quit. An
// instance with Tesvar's identifier whose bundle location cannot be placed
// is not known to be ours, nor a copy elsewhere: it is not asked, and while
// it runs the step declines with ShowTesvarMayBeRunning, as it does when
// the platform cannot tell what runs.
bool QuitInstalledApp();

// Whether Tesvar may be running from AppPath: an instance launched from
// there runs, one whose bundle location cannot be placed runs, or what runs
// cannot be told (a launch agent or a login item may have started Tesvar
// again as soon as it quit). Asks nothing of any instance and shows
// nothing.
bool TesvarMayBeRunning();

// The identity of the folder that |app| was launched from: its bundle
// location with its links resolved, opened (the folder itself, never a
// link's target) and asked. The quit step compares it with the install
// folder's, so that every spelling of that folder (through a link, a
// firmlink such as /System/Volumes/Data/Applications, another letter case
// on a volume that ignores case) is the install folder, and a copy
// elsewhere is not. Absent when the app has no bundle location, or its
// folder cannot be opened or told apart.
std::optional<platform::FileIdentity> LaunchFolderOf(
    const platform::RunningApplicationRef& app);

// "Quit Tesvar first" for a Tesvar that may run and was not asked to quit
// (started again after the quit, or not placed): says that nothing was
// removed or reset, so it is for a step before any reset or move.
void ShowTesvarMayBeRunning();

#endif  // TESVAR_GUARDS_QUIT_INSTALLED_APP_H_
