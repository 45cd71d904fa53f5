// Dates and the run loop, the parts of every bounded wait. Tolerances are
// loose, for a loaded machine: what matters is that a slice never runs on
// far past its date, so that a 10 s wait stays about 10 s.

#include <gtest/gtest.h>

#include <chrono>

#include "contract/fixture.h"
#include "platform/run_loop.h"

namespace contract {
namespace {

// How far past its date a slice may end on a busy machine.
constexpr double kLateTolerance = 0.5;

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

TEST(ContractRunLoop, DateCountsDownToItsTime) {
  const platform::DateRef later = platform::DateWithTimeIntervalSinceNow(10);
  const double left = platform::TimeIntervalSinceNow(later);
  EXPECT_GT(left, 10 - kLateTolerance);
  EXPECT_LE(left, 10);
  EXPECT_LE(platform::TimeIntervalSinceNow(
                platform::DateWithTimeIntervalSinceNow(-1)),
            -1);
  EXPECT_LE(
      platform::TimeIntervalSinceNow(platform::DateWithTimeIntervalSinceNow(0)),
      0);
}

TEST(ContractRunLoop, SliceEndsByItsDate) {
  Fixture fixture;
  for (const double seconds : {0.1, 0.3}) {
    const auto start = std::chrono::steady_clock::now();
    platform::RunCurrentRunLoopUntilDate(
        platform::DateWithTimeIntervalSinceNow(seconds));
    EXPECT_LE(SecondsSince(start), seconds + kLateTolerance) << seconds;
  }
  // A date already past ends the slice at once.
  const auto start = std::chrono::steady_clock::now();
  platform::RunCurrentRunLoopUntilDate(
      platform::DateWithTimeIntervalSinceNow(-1));
  EXPECT_LE(SecondsSince(start), kLateTolerance);
}

TEST(ContractRunLoop, SlicesPassTheirTimeAndNoMore) {
  // A slice may end early when something the platform watches changes
  // state (a Mac's never does), but with nothing to watch, slices of 0.1 s
  // must pass the time: a bounded wait of 10 s is then a hundred of them,
  // not a busy loop, and lasts about 10 s, never many times that.
  Fixture fixture;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; ++i) {
    platform::RunCurrentRunLoopUntilDate(
        platform::DateWithTimeIntervalSinceNow(0.1));
  }
  EXPECT_GE(SecondsSince(start), 0.5);
  EXPECT_LE(SecondsSince(start), 1.0 + 2 * kLateTolerance);
}

}  // namespace
}  // namespace contract
