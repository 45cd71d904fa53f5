// The applications this process asked the workspace to open. LaunchServices
// knows an app it launches from the moment of the launch, before the app
// has checked in; so does the workspace here, for the app it started.
#ifndef TESVAR_PLATFORM_SIM_LAUNCHES_H_
#define TESVAR_PLATFORM_SIM_LAUNCHES_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/sim/process.h"

namespace sim {

struct Launch {
  std::string bundle;    // A Mac path, as it was opened.
  std::string resolved;  // Its host path with links resolved.
  std::string identifier;
  std::shared_ptr<Process> process;
};

void RememberLaunch(Launch launch);

// The launches whose process still runs, in the order they were made.
std::vector<const Launch*> RunningLaunches();

void ForgetLaunches();

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_LAUNCHES_H_
