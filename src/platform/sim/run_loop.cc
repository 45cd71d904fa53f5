// Dates and the run loop on the simulated Mac: a slice sleeps until its date
// but ends as soon as a watched process exits.

#include "platform/run_loop.h"

#include <algorithm>

#include "platform/sim/objects.h"

namespace platform {

using Clock = std::chrono::steady_clock;

DateRef DateWithTimeIntervalSinceNow(double seconds) {
  // Far-off dates are clamped, so that the arithmetic cannot overflow.
  const std::chrono::duration<double> since_now(
      std::max(-1e9, std::min(seconds, 1e9)));
  auto date = std::make_shared<Date>();
  date->when =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(since_now);
  return date;
}

double TimeIntervalSinceNow(const DateRef& date) {
  return std::chrono::duration<double>(date->when - Clock::now()).count();
}

void RunCurrentRunLoopUntilDate(const DateRef& date) {
  sim::WaitForProcessesUntil(date->when);
}

}  // namespace platform
