#include "entry/plan.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sim_mac.h"

namespace {

bool Requested(std::vector<std::string> args) {
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  return IsPlanRequested(static_cast<int>(args.size()), argv.data());
}

TEST(IsPlanRequested, MatchesOnlyTheExactArgumentAfterTheName) {
  EXPECT_FALSE(Requested({"tool"}));
  EXPECT_TRUE(Requested({"tool", "--plan"}));
  EXPECT_TRUE(Requested({"tool", "x", "-psn_0_1", "--plan"}));
  EXPECT_TRUE(Requested({"tool", "--plan", "--plan"}));
  EXPECT_TRUE(Requested({"tool", "--plan", std::string(100000, 'x')}));
  EXPECT_FALSE(Requested({"--plan"}));  // The program's own name.
  for (const char* near : {"--plan=1", "--planx", "--Plan", "--PLAN", "-plan",
                           "--pla", " --plan", "--plan ", ""}) {
    EXPECT_FALSE(Requested({"tool", near})) << near;
  }
}

TEST(PlanReport, HoldsExactlyTheSixMembersOnOneLine) {
  const std::string report = PlanReport();
  EXPECT_EQ(report.find('\n'), std::string::npos);
  EXPECT_EQ(report.find(": "), std::string::npos);  // Compact.
  const nlohmann::json plan = nlohmann::json::parse(report);
  EXPECT_EQ(plan, testing_sim::ExpectedPlan());
  EXPECT_TRUE(plan["grants_permissions"].is_boolean());
}

}  // namespace
