// The fault switch: faults put into the simulated Mac on purpose, at a given
// call of a seam operation, so that a test can make every failure macOS can
// give, and every change to the Mac that can come between two calls, happen
// at every call of a job (src/platform/sim/README.md, "Faults").
#ifndef TESVAR_PLATFORM_SIM_FAULTS_H_
#define TESVAR_PLATFORM_SIM_FAULTS_H_

namespace sim {

// Counts a call of the seam operation |operation| (numbered from 1 within
// the process), logs it when tracing is on, and makes the changes to the Mac
// that TESVAR_SIM_FAULTS names for this call, before the call goes on. True
// when the call is to fail: the operation then returns its failure value,
// stated in its seam header, and does nothing else.
bool FaultAt(const char* operation);

// Forgets the setting and the counts, for tests that run several simulated
// Macs in one process.
void ForgetFaults();

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_FAULTS_H_
