// The simulated Mac's settings, read from the environment once per process,
// and the Mac paths that the root they name maps onto the host.
#ifndef TESVAR_PLATFORM_SIM_SESSION_H_
#define TESVAR_PLATFORM_SIM_SESSION_H_

#include <string>
#include <string_view>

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

// Forgets the settings, so that the next use reads the environment afresh.
void ForgetSettings();

// A Mac path as a host path under the current root, and back.
std::string HostPath(std::string_view mac_path);
std::string MacPath(std::string_view host_path);

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_SESSION_H_
