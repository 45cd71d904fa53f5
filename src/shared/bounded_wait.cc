#include "shared/bounded_wait.h"

#include "platform/run_loop.h"

void WaitWhile(const std::function<bool()>& condition, double seconds) {
  const platform::DateRef deadline =
      platform::DateWithTimeIntervalSinceNow(seconds);
  while (condition() && platform::TimeIntervalSinceNow(deadline) > 0.0) {
    platform::RunCurrentRunLoopUntilDate(
        platform::DateWithTimeIntervalSinceNow(kWaitSlice));
  }
}
