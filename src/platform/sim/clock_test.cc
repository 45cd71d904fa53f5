#include "platform/sim/clock.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>

#include "platform/run_loop.h"
#include "platform/sim/process.h"
#include "shared/bounded_wait.h"
#include "sim_mac.h"

namespace sim {
namespace {

using std::chrono::milliseconds;

// Sets TESVAR_SIM_CLOCK for the test's length, as the harness sets it for a
// simulated Mac's programs.
class ClockSetting {
 public:
  explicit ClockSetting(const char* value) {
    if (value)
      setenv("TESVAR_SIM_CLOCK", value, 1);
    else
      unsetenv("TESVAR_SIM_CLOCK");
    ForgetClockFactor();
  }
  ~ClockSetting() {
    unsetenv("TESVAR_SIM_CLOCK");
    ForgetClockFactor();
  }
};

double HostSecondsSince(HostClock::time_point start) {
  return std::chrono::duration<double>(HostClock::now() - start).count();
}

TEST(Clock, FactorIsAWholeNumberInRangeOrNothing) {
  const struct {
    const char* text;
    std::optional<long> factor;
  } cases[] = {
      {"1", 1},       {"20", 20},
      {"1000", 1000}, {"0", {}},
      {"1001", {}},   {"-5", {}},
      {"+5", {}},     {" 5", {}},
      {"5 ", {}},     {"2.5", {}},
      {"20x", {}},    {"x", {}},
      {"", {}},       {"99999999999999999999", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseClockFactor(c.text), c.factor) << '"' << c.text << '"';
}

TEST(Clock, FactorComesFromTheEnvironmentAndARefusedOneIsSaid) {
  {
    ClockSetting unset(nullptr);
    EXPECT_EQ(ClockFactor(), 1);
  }
  {
    ClockSetting empty("");
    EXPECT_EQ(ClockFactor(), 1);
  }
  {
    ClockSetting twenty("20");
    EXPECT_EQ(ClockFactor(), 20);
    // Read once: a change later in the process's life is not seen.
    setenv("TESVAR_SIM_CLOCK", "5", 1);
    EXPECT_EQ(ClockFactor(), 20);
  }
  ClockSetting refused("fast");
  testing::internal::CaptureStderr();
  EXPECT_EQ(ClockFactor(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "TESVAR_SIM_CLOCK: \"fast\": not a whole number from 1 to 1000; "
            "the clock keeps the host's time\n");
}

TEST(Clock, SpansConvertBothWays) {
  EXPECT_EQ(HostSpan(10.0, 20), milliseconds(500));
  EXPECT_EQ(HostSpan(0.1, 1), milliseconds(100));
  EXPECT_DOUBLE_EQ(MacSeconds(milliseconds(750), 20), 15.0);
  EXPECT_DOUBLE_EQ(MacSeconds(milliseconds(250), 1), 0.25);
  // Far-off spans are clamped rather than overflow.
  EXPECT_GT(HostSpan(1e300, 1), HostSpan(1e8, 1));
  EXPECT_LT(HostSpan(-1e300, 1), HostSpan(-1e8, 1));
}

TEST(Clock, DatesKeepTheToolsSecondsWhileTheyPassFaster) {
  ClockSetting twenty("20");
  const auto start = HostClock::now();
  const platform::DateRef deadline =
      platform::DateWithTimeIntervalSinceNow(10.0);
  // 10 s of the tool's clock, counted in its seconds...
  const double left = platform::TimeIntervalSinceNow(deadline);
  EXPECT_LE(left, 10.0);
  EXPECT_GT(left, 9.0);
  // ...pass in half a second of real time.
  platform::RunCurrentRunLoopUntilDate(deadline);
  EXPECT_GE(HostSecondsSince(start), 0.5);
  EXPECT_LE(platform::TimeIntervalSinceNow(deadline), 0.0);
  // A slice of 0.1 s is 5 ms of real time: a wait of the tool's 10 s runs
  // about a hundred of them, as it does at the host's pace.
  const std::size_t before = Slices().run;
  const auto wait_start = HostClock::now();
  WaitWhile([] { return true; }, 10.0);
  const double host = HostSecondsSince(wait_start);
  EXPECT_GE(host, 0.5);
  EXPECT_LT(host, 5.0);  // Far short of 10 s, however loaded the machine.
  EXPECT_LE(Slices().run - before, 101u);
  EXPECT_GE(Slices().run - before, 10u);
}

TEST(Clock, ProcessesThatShareTheFactorKeepTheSameTime) {
  // A program started on the simulated Mac inherits the setting and sleeps
  // in the same clock: 2 s of it end 2 s into the tool's 10 s wait.
  ClockSetting twenty("20");
  testing_sim::SimMac mac;
  mac.WriteFile("/sleeper",
                "#!/bin/sh\nexec " + testing_sim::WaitCommand(2.0, 7) + "\n",
                0755);
  // Timed from before the start: the child may begin its sleep before the
  // spawn returns here.
  const auto start = HostClock::now();
  const auto sleeper = Spawn(mac.Host("/sleeper"), {});
  ASSERT_NE(sleeper, nullptr);
  WaitWhile([&] { return !sleeper->HasExited(); }, 10.0);
  const double took = MacSeconds(HostClock::now() - start, 20);
  EXPECT_TRUE(sleeper->HasExited());
  EXPECT_GE(took, 2.0);
  EXPECT_LT(took, 10.0);
  ASSERT_TRUE(sleeper->status.has_value());
  EXPECT_EQ(WEXITSTATUS(*sleeper->status), 7);
}

}  // namespace
}  // namespace sim
