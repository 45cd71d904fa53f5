#include "dialogs/alert.h"

#include <gtest/gtest.h>

#include "answers.h"
#include "sim_mac.h"

namespace {

using testing_sim::kDone;
using testing_sim::kMenuRepair;
using testing_sim::SimMac;

TEST(Alert, ResultsFollowThePlaceInTheList) {
  SimMac mac;
  mac.SetAnswers({kMenuRepair, kMenuRepair, kDone, R"({"result": -1000})"});
  mac.UseInThisProcess();

  const std::vector<std::string> menu = {
      "Cancel", "Repair keyboard permissions", "Uninstall Tesvar"};
  const std::vector<std::string> reversed(menu.rbegin(), menu.rend());
  const platform::AlertRef first = Alert("Title", "One\n\nTwo", menu);
  const platform::AlertRef second = Alert("Title", "One\n\nTwo", reversed);
  EXPECT_NE(first, second);  // Every call makes a new alert.
  EXPECT_EQ(platform::RunModal(first), 1001);
  EXPECT_EQ(platform::RunModal(second), 1001);
  EXPECT_EQ(RunAlert("Single", "text", {"Done"}), 1000);
  EXPECT_EQ(RunAlert("Closed", "text", {"Done"}), -1000);

  const std::vector<testing_sim::Json> events = mac.Events();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0]["buttons"], menu);
  EXPECT_EQ(events[1]["buttons"], reversed);
  EXPECT_EQ(events[0]["title"], "Title");
  EXPECT_EQ(events[0]["text"], "One\n\nTwo");  // Line breaks pass through.
  EXPECT_EQ(events[2]["buttons"], std::vector<std::string>{"Done"});
  EXPECT_EQ(events[3]["result"], -1000);
}

}  // namespace
