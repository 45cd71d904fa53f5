// Waiting in the contract tests as the tool waits: the current run loop in
// slices, until a condition holds or a deadline passes.
#ifndef TESVAR_TESTS_CONTRACT_WAIT_H_
#define TESVAR_TESTS_CONTRACT_WAIT_H_

#include "platform/run_loop.h"

namespace contract {

// True once |done()| holds, false when |seconds| passed first.
template <typename Condition>
bool RunLoopUntil(Condition done, double seconds) {
  const platform::DateRef deadline =
      platform::DateWithTimeIntervalSinceNow(seconds);
  while (!done()) {
    if (platform::TimeIntervalSinceNow(deadline) <= 0.0) return done();
    platform::RunCurrentRunLoopUntilDate(
        platform::DateWithTimeIntervalSinceNow(0.1));
  }
  return true;
}

}  // namespace contract

#endif  // TESVAR_TESTS_CONTRACT_WAIT_H_
