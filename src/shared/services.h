// The privacy services whose approvals the tool resets: one table that the
// resets, the plan report, the texts that name the services, the repair's
// pane buttons and the try-out (scripts/try.sh) all read.
#ifndef TESVAR_SHARED_SERVICES_H_
#define TESVAR_SHARED_SERVICES_H_

#include <array>
#include <string>
#include <vector>

// One row of the table: a plain aggregate of three fixed names.
struct PrivacyService {
  const char* tcc_name;  // What tccutil calls it: "ListenEvent".
  const char* pane;      // What the user reads in System Settings.
  const char* anchor;    // The System Settings anchor of its privacy pane.
};

// In reset order, which is also the order of the plan report's array and
// of the repair's pane buttons. scripts/try.sh reads these rows from this
// file: keep each on a line of its own, as written.
inline constexpr std::array<PrivacyService, 2> kPrivacyServices = {{
    {"Accessibility", "Accessibility", "Privacy_Accessibility"},
    {"ListenEvent", "Input Monitoring", "Privacy_ListenEvent"},
}};

// The service names that tccutil uses, in reset order.
std::vector<std::string> Services();

// The panes as the user reads them, joined as a sentence lists them:
// "Accessibility and Input Monitoring".
std::string PaneNames();

#endif  // TESVAR_SHARED_SERVICES_H_
