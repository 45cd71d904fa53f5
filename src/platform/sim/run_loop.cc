// Dates and the run loop on the simulated Mac: a slice sleeps until its date
// but ends as soon as a watched process exits. Dates are points of the
// host's clock; the seconds that go in and come out are the simulated Mac's
// (clock.h), so that with TESVAR_SIM_CLOCK a wait's 10 s and its slices of
// 0.1 s stay what they are in the tool's own reckoning while they pass
// faster on the host.

#include "platform/run_loop.h"

#include "platform/sim/clock.h"
#include "platform/sim/objects.h"

namespace platform {

DateRef DateWithTimeIntervalSinceNow(double seconds) {
  auto date = std::make_shared<Date>();
  date->when = sim::HostTimeIn(seconds);
  return date;
}

double TimeIntervalSinceNow(const DateRef& date) {
  return sim::MacSeconds(date->when - sim::HostClock::now());
}

void RunCurrentRunLoopUntilDate(const DateRef& date) {
  sim::WaitForProcessesUntil(date->when);
}

}  // namespace platform
