// Waiting for another process without blocking the main thread's run loop.
#ifndef TESVAR_SHARED_BOUNDED_WAIT_H_
#define TESVAR_SHARED_BOUNDED_WAIT_H_

#include <functional>

// One turn of the run loop during a wait.
inline constexpr double kWaitSlice = 0.1;

// Runs the current run loop in slices of kWaitSlice while |condition| holds
// and the deadline, |seconds| from now, has not passed. The condition is
// tested before the deadline, so a condition that is already false costs no
// slice; a wait overruns its deadline by at most one slice. The caller tests
// the condition once more afterwards.
void WaitWhile(const std::function<bool()>& condition, double seconds);

#endif  // TESVAR_SHARED_BOUNDED_WAIT_H_
