// Scripted answers that press the tool's buttons, one answers-file line
// each, for the tests that drive its dialogs.
#ifndef TESVAR_TESTS_ANSWERS_H_
#define TESVAR_TESTS_ANSWERS_H_

#include <string>

namespace testing_sim {

inline constexpr char kCancel[] = R"({"press": "Cancel"})";
inline constexpr char kDone[] = R"({"press": "Done"})";
// The maintenance menu.
inline constexpr char kMenuRepair[] =
    R"({"press": "Repair keyboard permissions"})";
inline constexpr char kMenuUninstall[] = R"({"press": "Uninstall Tesvar"})";
// The confirmations.
inline constexpr char kConfirmRepair[] =
    R"({"press": "Reset Tesvar permissions"})";
inline constexpr char kConfirmUninstall[] = R"({"press": "Uninstall Tesvar"})";
// The repair's guidance.
inline constexpr char kOpenAccessibility[] =
    R"({"press": "Open Tesvar & Accessibility"})";
inline constexpr char kOpenInputMonitoring[] =
    R"({"press": "Open Input Monitoring"})";
// The uninstall's failure dialog.
inline constexpr char kShowApplications[] = R"({"press": "Show Applications"})";

// The uninstall's confirmation, its checkbox clicked |toggles| times first.
inline std::string ConfirmUninstall(int toggles) {
  return R"({"press": "Uninstall Tesvar", "toggle": )" +
         std::to_string(toggles) + "}";
}

}  // namespace testing_sim

#endif  // TESVAR_TESTS_ANSWERS_H_
