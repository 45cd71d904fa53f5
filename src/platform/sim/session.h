// The simulated Mac's settings, read from the environment once per process.
#ifndef TESVAR_PLATFORM_SIM_SESSION_H_
#define TESVAR_PLATFORM_SIM_SESSION_H_

#include <string>

namespace sim {

struct Settings {
  // The canonical host directory that stands for the Mac's "/"
  // (TESVAR_SIM_ROOT), "/" when unset or empty.
  std::string root;
  // The file of scripted dialog answers (TESVAR_SIM_ANSWERS); empty: none.
  std::string answers;
  // The file that events are appended to (TESVAR_SIM_EVENTS); empty: none.
  std::string events;
};

const Settings& CurrentSettings();

// Forgets the settings and what was opened from them (the answers file, the
// event log), so that the next use reads the environment afresh. For tests
// that run several simulated Macs in one process.
void ResetSessionForTesting();

// Forgets the bundle objects made so far, which a process otherwise keeps
// for its whole life.
void ForgetBundles();

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_SESSION_H_
