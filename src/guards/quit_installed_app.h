// The second guard of both jobs: running copies of the installed app close.
#ifndef TESVAR_GUARDS_QUIT_INSTALLED_APP_H_
#define TESVAR_GUARDS_QUIT_INSTALLED_APP_H_

// Seconds that one instance has to close after its quit request.
inline constexpr double kQuitTimeout = 10.0;

// Asks each running instance launched from AppPath to quit, one at a time,
// and waits up to kQuitTimeout for each. True when all have closed or there
// were none. When one is still running, shows "Quit Tesvar first" and
// returns false; later instances are left alone. Never forces a quit.
bool QuitInstalledApp();

// Looks once more, after the quit step, for an instance launched from
// AppPath that runs (a launch agent or a login item may have started
// Tesvar again as soon as it quit). True when there is none. Otherwise
// shows "Quit Tesvar first", as for an instance that did not close, and
// returns false. Asks nothing of any instance: each was asked once.
bool TesvarStaysClosed();

#endif  // TESVAR_GUARDS_QUIT_INSTALLED_APP_H_
