// The simulated Mac's clock (src/platform/sim/README.md, "The clock"): the
// host's monotonic clock, run a whole number of times as fast when
// TESVAR_SIM_CLOCK says so, so that a wait that runs to its deadline costs a
// fraction of its length. Every process of one simulated Mac reads the same
// factor from its environment and the same host clock, so all of them keep
// the same time: a Tesvar that quits 8 s after the request, timed in this
// clock, quits 8 s into the tool's 10 s wait, whatever the factor.
#ifndef TESVAR_PLATFORM_SIM_CLOCK_H_
#define TESVAR_PLATFORM_SIM_CLOCK_H_

#include <chrono>
#include <optional>
#include <string_view>

namespace sim {

using HostClock = std::chrono::steady_clock;

// The most the clock may be sped up: beyond it a slice of 0.1 s would be
// shorter than a process takes to be scheduled.
inline constexpr long kMostClockFactor = 1000;

// The factor TESVAR_SIM_CLOCK sets: a whole number from 1 to
// kMostClockFactor, digits only; absent for anything else.
std::optional<long> ParseClockFactor(std::string_view text);
// How many times as fast as the host's clock this process's simulated Mac
// runs: TESVAR_SIM_CLOCK, read at the first use; 1 when unset or empty. A
// setting that does not parse is said on standard error, and the clock
// then keeps the host's time.
long ClockFactor();
// Forgets the factor, for tests that run several simulated Macs in one
// process: the next use reads TESVAR_SIM_CLOCK again.
void ForgetClockFactor();

// |mac_seconds| of the simulated Mac's clock as a span of the host's, and a
// span of the host's in the simulated Mac's seconds, at |factor|.
HostClock::duration HostSpan(double mac_seconds, long factor = ClockFactor());
double MacSeconds(HostClock::duration host_span, long factor = ClockFactor());
// The host's time |mac_seconds| of the simulated Mac's clock from now.
HostClock::time_point HostTimeIn(double mac_seconds);
// Sleeps |mac_seconds| of the simulated Mac's clock, all of them (a signal
// does not end it early).
void SleepFor(double mac_seconds);

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_CLOCK_H_
