#include "entry/plan.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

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
  const nlohmann::json expected = {
      {"bundle_id", "com.dorvane.tesvar"},
      {"app_path", "/Applications/Tesvar.app"},
      {"services", {"Accessibility", "ListenEvent"}},
      {"preserves_account_data", true},
      {"requires_user_confirmation", true},
      {"grants_permissions", false},
  };
  EXPECT_EQ(plan, expected);
  EXPECT_TRUE(plan["grants_permissions"].is_boolean());
}

}  // namespace
