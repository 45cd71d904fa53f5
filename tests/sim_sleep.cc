// A program that waits in its simulated Mac's clock, for the stand-ins that
// tests write as shell scripts (a reset tool that takes 12 s, say): it
// sleeps SECONDS of the clock that TESVAR_SIM_CLOCK sets, which the tool and
// every program it starts share, then exits with STATUS (0 when not given).
//   sim-sleep SECONDS [STATUS]
// Arguments it cannot read end it at once with status 2.

#include <cstdlib>
#include <string>

#include "platform/sim/clock.h"

int main(int argc, char* argv[]) {
  char* end = nullptr;
  const double seconds = argc > 1 ? std::strtod(argv[1], &end) : -1;
  if (argc < 2 || argc > 3 || *end != '\0' || !(seconds >= 0)) return 2;
  sim::SleepFor(seconds);
  return argc > 2 ? std::atoi(argv[2]) : 0;
}
