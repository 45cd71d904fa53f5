#include "platform/sim/clock.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string>
#include <thread>

namespace sim {
namespace {

long factor = 0;  // 0: not read yet.

}  // namespace

std::optional<long> ParseClockFactor(std::string_view text) {
  long value = 0;
  const char* end = text.data() + text.size();
  const auto parsed = std::from_chars(text.data(), end, value);
  // from_chars takes a leading "-", and a number may not begin with "+"
  // or a space anyway: digits alone, then.
  if (text.empty() || text[0] < '0' || text[0] > '9' ||
      parsed.ec != std::errc() || parsed.ptr != end || value < 1 ||
      value > kMostClockFactor)
    return std::nullopt;
  return value;
}

long ClockFactor() {
  if (factor != 0) return factor;
  const char* value = getenv("TESVAR_SIM_CLOCK");
  if (!value || !*value) return factor = 1;
  if (const std::optional<long> parsed = ParseClockFactor(value))
    return factor = *parsed;
  const std::string line = "TESVAR_SIM_CLOCK: \"" + std::string(value) +
                           "\": not a whole number from 1 to " +
                           std::to_string(kMostClockFactor) +
                           "; the clock keeps the host's time\n";
  (void)!write(STDERR_FILENO, line.data(), line.size());
  return factor = 1;
}

void ForgetClockFactor() { factor = 0; }

HostClock::duration HostSpan(double mac_seconds, long factor) {
  // Far-off spans are clamped, so that the arithmetic cannot overflow.
  const double host_seconds =
      std::clamp(mac_seconds, -1e9, 1e9) / static_cast<double>(factor);
  return std::chrono::duration_cast<HostClock::duration>(
      std::chrono::duration<double>(host_seconds));
}

double MacSeconds(HostClock::duration host_span, long factor) {
  return std::chrono::duration<double>(host_span).count() *
         static_cast<double>(factor);
}

HostClock::time_point HostTimeIn(double mac_seconds) {
  return HostClock::now() + HostSpan(mac_seconds);
}

void SleepFor(double mac_seconds) {
  // sleep_until goes on sleeping after a signal, to its time.
  std::this_thread::sleep_until(HostTimeIn(mac_seconds));
}

}  // namespace sim
