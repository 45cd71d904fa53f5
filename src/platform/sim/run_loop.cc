// Dates and the run loop on the simulated Mac. A slice sleeps until its date
// but ends as soon as a watched process exits, so that a wait costs no more
// than the process it waits for.

#include "platform/run_loop.h"

#include <algorithm>

#include "platform/sim/objects.h"
#include "platform/sim/process.h"

namespace platform {

using Clock = std::chrono::steady_clock;

DateRef DateWithTimeIntervalSinceNow(double seconds) {
  // Far-off dates are clamped, so that the arithmetic cannot overflow.
  const std::chrono::duration<double> clamped(
      std::max(-1e9, std::min(seconds, 1e9)));
  auto date = std::make_shared<Date>();
  date->when =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(clamped);
  return date;
}

double TimeIntervalSinceNow(const DateRef& date) {
  return std::chrono::duration<double>(date->when - Clock::now()).count();
}

void RunCurrentRunLoopUntilDate(const DateRef& date) {
  sim::WaitForProcessesUntil(date->when);
}

}  // namespace platform
