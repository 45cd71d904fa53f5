// For tests that run several simulated Macs in one process: everything the
// layer keeps for the life of a process, forgotten.
#ifndef TESVAR_PLATFORM_SIM_RESET_FOR_TESTING_H_
#define TESVAR_PLATFORM_SIM_RESET_FOR_TESTING_H_

namespace sim {

// Forgets the settings and what was opened or learnt from them (the answers
// file, the event log, the applications this process opened), so that the
// next use reads the environment afresh.
void ResetSessionForTesting();

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_RESET_FOR_TESTING_H_
