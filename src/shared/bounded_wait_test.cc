#include "shared/bounded_wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "platform/sim/process.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Slices are counted rather than timed where the count says it all: a
// loaded machine stretches every slice, never adds one.

TEST(WaitWhile, ConditionAlreadyFalseCostsNoSlice) {
  int tests = 0;
  const std::size_t slices = sim::Slices().run;
  WaitWhile([&] { return ++tests, false; }, 10.0);
  EXPECT_EQ(tests, 1);
  EXPECT_EQ(sim::Slices().run, slices);
}

TEST(WaitWhile, StopsSoonAfterTheConditionTurnsFalse) {
  const auto start = Clock::now();
  const auto turn = start + std::chrono::milliseconds(250);
  const std::size_t slices = sim::Slices().run;
  WaitWhile([&] { return Clock::now() < turn; }, 10.0);
  EXPECT_GE(SecondsSince(start), 0.25);
  // Nothing wakes the loop early here, so up to one slice is spent after
  // the turn: three in all.
  EXPECT_LE(sim::Slices().run - slices, 3u);
}

TEST(WaitWhile, OverrunsTheDeadlineByAtMostOneSlice) {
  for (double seconds : {0.0, 0.05, 0.3}) {
    int tests = 0;
    const auto start = Clock::now();
    const std::size_t slices = sim::Slices().run;
    WaitWhile([&] { return ++tests, true; }, seconds);
    EXPECT_GE(SecondsSince(start), seconds) << seconds;
    // The slices that fit before the deadline, and one that began before it.
    const std::size_t most =
        static_cast<std::size_t>(std::ceil(seconds / kWaitSlice));
    EXPECT_LE(sim::Slices().run - slices, most) << seconds;
    // One test per slice and the one that found the deadline passed.
    EXPECT_EQ(tests, static_cast<int>(sim::Slices().run - slices) + 1)
        << seconds;
  }
}

}  // namespace
