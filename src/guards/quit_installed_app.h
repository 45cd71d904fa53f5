// The second guard of both jobs: running copies of the installed app close.
#ifndef TESVAR_GUARDS_QUIT_INSTALLED_APP_H_
#define TESVAR_GUARDS_QUIT_INSTALLED_APP_H_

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

// "Quit Tesvar first" for a Tesvar that may run and was not asked to quit
// (started again after the quit, or not placed): says that nothing was
// removed or reset, so it is for a step before any reset or move.
void ShowTesvarMayBeRunning();

#endif  // TESVAR_GUARDS_QUIT_INSTALLED_APP_H_
