// The fault switch, TESVAR_SIM_FAULTS: failures and changes to the Mac put
// into the simulated Mac on purpose, at a given call of a seam operation
// (src/platform/sim/README.md, "Faults").
#ifndef TESVAR_PLATFORM_SIM_FAULTS_H_
#define TESVAR_PLATFORM_SIM_FAULTS_H_

#include <string_view>
#include <vector>

namespace sim {

// A change to the Mac that the switch makes just before a call
// (OPERATION@N:change=NAME).
struct Change {
  std::string_view name;  // NAME.
  std::string_view does;  // What is done, in the words of README's table.
};
// Every change the switch can make, in README's order: the one list of
// them, which the sweep makes at every call.
const std::vector<Change>& Changes();

// Counts a call of |operation|, traces it when asked, and makes the changes
// set for this call first. True when the call is to fail: the operation then
// returns its failure value, stated in its seam header, and does nothing else.
bool FaultAt(const char* operation);
// Forgets the setting and the counts, for tests that run several Macs.
void ForgetFaults();

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_FAULTS_H_
