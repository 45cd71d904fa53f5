#include "shared/bounded_wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The wait tests its condition once before each slice and once when it
// stops, so the slices it ran are its tests less one. They are counted
// rather than timed where the count says it all: a loaded machine stretches
// every slice, never adds one.

TEST(WaitWhile, ConditionAlreadyFalseCostsNoSlice) {
  int tests = 0;
  const auto start = Clock::now();
  WaitWhile([&] { return ++tests, false; }, 10.0);
  EXPECT_EQ(tests, 1);
  EXPECT_LT(SecondsSince(start), 10.0);
}

TEST(WaitWhile, StopsSoonAfterTheConditionTurnsFalse) {
  int tests = 0;
  const auto start = Clock::now();
  const auto turn = start + std::chrono::milliseconds(250);
  WaitWhile([&] { return ++tests, Clock::now() < turn; }, 10.0);
  EXPECT_GE(SecondsSince(start), 0.25);
  // Up to one slice is spent after the turn: three in all.
  EXPECT_LE(tests - 1, 3);
  EXPECT_GE(tests - 1, 1);
}

TEST(WaitWhile, OverrunsTheDeadlineByAtMostOneSlice) {
  for (double seconds : {0.0, 0.05, 0.3}) {
    int tests = 0;
    const auto start = Clock::now();
    WaitWhile([&] { return ++tests, true; }, seconds);
    // The time has passed in slices, not in tests alone: each slice ran the
    // run loop.
    EXPECT_GE(SecondsSince(start), seconds) << seconds;
    // The slices that fit before the deadline, and one that began before it.
    // A slice is 0.1 s, written out rather than read from the constant that
    // sets it, so that a change of the constant fails here.
    const int most = static_cast<int>(std::ceil(seconds / 0.1));
    EXPECT_LE(tests - 1, most) << seconds;
    EXPECT_GE(tests - 1, seconds > 0.0 ? 1 : 0) << seconds;
  }
}

}  // namespace
