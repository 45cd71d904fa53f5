// Dates and the run loop on the simulated Mac. A slice sleeps until its date
// but ends as soon as a watched process exits, so that a wait costs no more
// than the process it waits for.

#include "platform/run_loop.h"

#include <chrono>

#include "platform/sim/objects.h"
#include "platform/sim/process.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

DateRef DateWithTimeIntervalSinceNow(double seconds) {
  // Far-off dates are clamped, so that the arithmetic cannot overflow.
  constexpr double kFarFuture = 1e9;
  seconds = std::max(-kFarFuture, std::min(seconds, kFarFuture));
  auto date = std::make_shared<Date>();
  date->when = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(seconds));
  return date;
}

double TimeIntervalSinceNow(const DateRef& date) {
  return std::chrono::duration<double>(date->when - Clock::now()).count();
}

void RunCurrentRunLoopUntilDate(const DateRef& date) {
  sim::WaitForProcessesUntil(date->when);
}

}  // namespace platform
