#include "shared/bounded_wait.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(WaitWhile, ConditionAlreadyFalseCostsNoSlice) {
  int tests = 0;
  const auto start = Clock::now();
  WaitWhile([&] { return ++tests, false; }, 10.0);
  EXPECT_EQ(tests, 1);
  EXPECT_LT(SecondsSince(start), 0.05);
}

TEST(WaitWhile, StopsSoonAfterTheConditionTurnsFalse) {
  const auto start = Clock::now();
  const auto turn = start + std::chrono::milliseconds(250);
  WaitWhile([&] { return Clock::now() < turn; }, 10.0);
  // Nothing wakes the loop early here, so up to one slice is spent.
  EXPECT_GE(SecondsSince(start), 0.25);
  EXPECT_LT(SecondsSince(start), 0.25 + kWaitSlice + 0.1);
}

TEST(WaitWhile, OverrunsTheDeadlineByAtMostOneSlice) {
  for (double seconds : {0.0, 0.05, 0.3}) {
    int tests = 0;
    const auto start = Clock::now();
    WaitWhile([&] { return ++tests, true; }, seconds);
    const double took = SecondsSince(start);
    EXPECT_GE(took, seconds) << seconds;
    EXPECT_LT(took, seconds + kWaitSlice + 0.05) << seconds;
    // One test per slice and the one that found the deadline passed.
    EXPECT_LE(tests, static_cast<int>(seconds / kWaitSlice) + 2) << seconds;
  }
}

}  // namespace
