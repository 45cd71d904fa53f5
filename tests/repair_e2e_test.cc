// The permission repair job, driven through the built repair bundle.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "answers.h"
#include "claims.h"
#include "sim_mac.h"

namespace {

using testing_sim::EventAt;
using testing_sim::Json;
using testing_sim::kCancel;
using testing_sim::kConfirmRepair;
using testing_sim::kDone;
using testing_sim::kOpenAccessibility;
using testing_sim::kOpenInputMonitoring;
using testing_sim::SimMac;
using testing_sim::ToolRun;

const char kConfirmation[] = "Repair Tesvar keyboard access?";
const char kReset[] = "Old Tesvar approvals were reset";
const char kAnotherStep[] = "Permission repair needs another step";
const char kAccessibilityLink[] =
    "x-apple.systempreferences:com.apple.preference.security?"
    "Privacy_Accessibility";
const char kInputMonitoringLink[] =
    "x-apple.systempreferences:com.apple.preference.security?"
    "Privacy_ListenEvent";

// The kinds of events after the activation, with open-url shown as its link.
std::vector<std::string> Story(const ToolRun& run) {
  std::vector<std::string> story;
  for (const Json& event : run.events) {
    const std::string kind = event["event"];
    if (kind == "activate") continue;
    if (kind == "alert") {
      story.push_back("alert " + event["title"].get<std::string>());
    } else if (kind == "open-url") {
      story.push_back("open-url " + event["url"].get<std::string>());
    } else {
      story.push_back(kind);
    }
  }
  return story;
}

// A Mac with Tesvar installed and a reset tool that confirms every reset.
class RepairTest : public ::testing::Test {
 protected:
  void SetUp() override { Prepare(mac_); }

  // Makes |mac| what every test starts from, for a test that needs a new
  // Mac per case.
  static void Prepare(const SimMac& mac) {
    mac.InstallTesvar();
    claims::MarkGenuine(mac);
    mac.WriteResetTool("exit 0");
  }

  // Every claim of every dialog |run| showed holds on |mac|, with |world|
  // saying what the test set up.
  static void ExpectClaims(const SimMac& mac, const ToolRun& run,
                           claims::World world = {},
                           const std::string& context = "") {
    claims::ExpectClaimsHold(claims::Observe(mac, run, world), context);
  }

  SimMac mac_;
};

TEST_F(RepairTest, DeclinedConfirmationChangesNothing) {
  const pid_t app = mac_.StartApp(AppPath);
  for (const char* answer : {kCancel, R"({"result": -1000})",
                             R"({"result": 1002})", "not an answer"}) {
    mac_.SetAnswers({answer, kDone});
    const ToolRun run = mac_.RunRepair();
    ExpectClaims(mac_, run, {}, answer);
    EXPECT_EQ(Story(run),
              std::vector<std::string>{std::string("alert ") + kConfirmation})
        << answer;
    EXPECT_TRUE(mac_.ResetToolCalls().empty());
    EXPECT_TRUE(SimMac::IsAlive(app));
    EXPECT_EQ(run.status, 0);
  }
}

TEST_F(RepairTest, WholeJobQuitsResetsAndGuidesUntilDone) {
  const pid_t app = mac_.StartApp(AppPath);
  mac_.SetAnswers({kConfirmRepair, kOpenInputMonitoring, kOpenInputMonitoring,
                   kOpenAccessibility, kDone, kDone});
  const ToolRun run = mac_.RunRepair();
  claims::World world;
  world.initial = app;
  ExpectClaims(mac_, run, world);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  const std::string result = std::string("alert ") + kReset;
  EXPECT_EQ(
      Story(run),
      (std::vector<std::string>{
          std::string("alert ") + kConfirmation, "app-terminate", "launch",
          "launch", result, std::string("open-url ") + kInputMonitoringLink,
          result, std::string("open-url ") + kInputMonitoringLink, result,
          "open-app", std::string("open-url ") + kAccessibilityLink, result}));
  EXPECT_TRUE(SimMac::Ends(app));
  EXPECT_EQ(mac_.ResetToolCalls(),
            (std::vector<std::string>{"reset Accessibility com.dorvane.tesvar",
                                      "reset ListenEvent com.dorvane.tesvar"}));

  const std::vector<Json> alerts = run.Of("alert");
  ASSERT_EQ(alerts.size(), 5u);
  EXPECT_EQ(alerts[0]["buttons"],
            (std::vector<std::string>{"Cancel", "Reset Tesvar permissions"}));
  for (std::size_t i = 1; i < alerts.size(); ++i) {
    EXPECT_EQ(alerts[i]["text"], alerts[1]["text"]);
    EXPECT_EQ(alerts[i]["buttons"],
              (std::vector<std::string>{"Open Tesvar & Accessibility",
                                        "Open Input Monitoring", "Done"}));
  }
  EXPECT_TRUE(alerts[1]["text"].get<std::string>().starts_with(
      "1. Open the installed Tesvar app once.\n2. In Accessibility"));

  // The open request really started the installed Tesvar.
  const Json open = EventAt(run.Of("open-app"), 0);
  EXPECT_EQ(open["path"], AppPath);
  EXPECT_EQ(open["started"], true);
  // It runs detached: give it a moment to announce itself.
  pid_t started = 0;
  testing_sim::WaitUntil([this, &started] {
    std::ifstream(mac_.Host("/launched.log")) >> started;
    return started != 0;
  });
  EXPECT_GT(started, 0);
}

TEST_F(RepairTest, UnconfirmedResetAsksForAnotherStep) {
  struct Case {
    const char* tool;
    int accessibility, listen_event;
  } cases[] = {{"exit 1", 1, 1},
               {"[ \"$2\" = ListenEvent ] && exit 3; exit 0", 0, 3}};
  for (const auto& [tool, accessibility, listen_event] : cases) {
    mac_.WriteResetTool(tool);
    mac_.SetAnswers(
        {kConfirmRepair, kOpenInputMonitoring, R"({"result": -1000})"});
    const ToolRun run = mac_.RunRepair();
    claims::World world;
    world.reset_status = {{"Accessibility", accessibility},
                          {"ListenEvent", listen_event}};
    ExpectClaims(mac_, run, world, tool);
    EXPECT_EQ(
        run.AlertTitles(),
        (std::vector<std::string>{kConfirmation, kAnotherStep, kAnotherStep}))
        << tool;
    EXPECT_TRUE(EventAt(run.Of("alert"), 1)
                    .value("text", "")
                    .starts_with("macOS did not confirm every reset."));
  }
}

// The dialogs' texts, word for word as the tool's own: the parts that are
// built from the table of privacy services and from AppPath must give them
// unchanged.
TEST_F(RepairTest, EveryTextIsTheToolsOwnWordForWord) {
  const std::string confirmation =
      "Save any unsaved Converter text first. This closes Tesvar and clears "
      "only its Accessibility and Input Monitoring approvals for your "
      "current Mac user. Other apps, fonts, documents and account data are "
      "not changed.\n\nAfterward you must approve /Applications/Tesvar.app "
      "again in System Settings. This helper cannot grant access for you.";
  const std::string reset =
      "1. Open the installed Tesvar app once.\n2. In Accessibility (or Device "
      "Control), add /Applications/Tesvar.app and allow access.\n3. In Input "
      "Monitoring, add the same installed app and allow access.\n4. Quit and "
      "reopen Tesvar.\n\nIf an old enabled entry is still visible, close and "
      "reopen System Settings. Remove that Tesvar entry with the minus "
      "button where available, then add the installed copy. The existing "
      "switch alone is not a verification of working access.";
  const std::string another_step =
      "macOS did not confirm every reset. In both permission panels, remove "
      "the old Tesvar entry with the minus button where available, then add "
      "/Applications/Tesvar.app again. If removal is unavailable, close and "
      "reopen System Settings. Contact support if it remains stuck.";
  const std::vector<std::string> guide_buttons = {
      "Open Tesvar & Accessibility", "Open Input Monitoring", "Done"};
  for (const auto& [tool, text] :
       {std::pair<const char*, std::string>{"exit 0", reset},
        {"exit 1", another_step}}) {
    mac_.WriteResetTool(tool);
    mac_.SetAnswers({kConfirmRepair, kDone});
    const std::vector<Json> alerts = mac_.RunRepair().Of("alert");
    ASSERT_EQ(alerts.size(), 2u) << tool;
    EXPECT_EQ(alerts[0]["title"], kConfirmation);
    EXPECT_EQ(alerts[0]["text"], confirmation);
    EXPECT_EQ(alerts[1]["title"], text == reset ? kReset : kAnotherStep);
    EXPECT_EQ(alerts[1]["text"], text) << tool;
    EXPECT_EQ(alerts[1]["buttons"], guide_buttons) << tool;
  }
}

TEST_F(RepairTest, NothingInstalledOpensOnlyThePane) {
  std::filesystem::remove_all(mac_.Host(AppPath));
  mac_.SetAnswers({kConfirmRepair, kOpenAccessibility, kDone});
  const ToolRun run = mac_.RunRepair();
  claims::World world;
  world.at_start = "nothing";
  ExpectClaims(mac_, run, world);
  EXPECT_EQ(Story(run), (std::vector<std::string>{
                            std::string("alert ") + kConfirmation, "launch",
                            "launch", std::string("alert ") + kReset,
                            std::string("open-url ") + kAccessibilityLink,
                            std::string("alert ") + kReset}));
}

TEST_F(RepairTest, OpenTesvarOpensWhatPassesTheCheckAsItIsAtEachPress) {
  // The install path changes while the guidance is up: Tesvar is installed,
  // or replaced by another app, which is never opened (the pane still is).
  struct Case {
    const char* name;
    bool installed_first;
    const char* identifier_then;
    bool opened_first;
    bool opened_then;
  } cases[] = {
      {"installed meanwhile", false, AppID, false, true},
      {"replaced meanwhile", true, "com.example.other", true, false},
  };
  for (const Case& c : cases) {
    // A Tesvar opened in one case would be quit in the next: a new Mac each.
    SimMac mac;
    Prepare(mac);
    if (!c.installed_first) std::filesystem::remove_all(mac.Host(AppPath));
    // Answers arrive one at a time through a FIFO, so that the install path
    // can change between two presses.
    ASSERT_EQ(mkfifo(mac.AnswersPath().c_str(), 0600), 0);
    std::thread user([&mac, &c] {
      const int fd = open(mac.AnswersPath().c_str(), O_WRONLY);
      auto say = [fd](const std::string& line) {
        const std::string text = line + "\n";
        (void)!write(fd, text.data(), text.size());
      };
      auto events = [&mac] { return mac.ReadFile("/events"); };
      say(kConfirmRepair);
      say(kOpenAccessibility);
      testing_sim::WaitUntil(
          [&events] { return events().find("open-url") != std::string::npos; });
      if (c.installed_first) {
        std::filesystem::rename(mac.Host(AppPath),
                                mac.Host("/Users/tester/Tesvar.app"));
      }
      mac.InstallTesvar(AppPath, c.identifier_then);
      say(kOpenAccessibility);
      say(kDone);
      close(fd);
    });
    const ToolRun run = mac.RunRepair();
    user.join();
    ExpectClaims(mac, run, {}, c.name);
    std::vector<std::string> expected = {std::string("alert ") + kConfirmation,
                                         "launch", "launch",
                                         std::string("alert ") + kReset};
    for (bool opened : {c.opened_first, c.opened_then}) {
      if (opened) expected.push_back("open-app");
      expected.push_back(std::string("open-url ") + kAccessibilityLink);
      expected.push_back(std::string("alert ") + kReset);
    }
    EXPECT_EQ(Story(run), expected) << c.name;
  }
}

TEST_F(RepairTest, SecondOpenBringsTheTesvarItStartedToTheFront) {
  // As with macOS's default open configuration: no second instance, even
  // when the first has not finished starting.
  mac_.SetAnswers(
      {kConfirmRepair, kOpenAccessibility, kOpenAccessibility, kDone});
  const ToolRun run = mac_.RunRepair();
  ExpectClaims(mac_, run);
  const std::vector<Json> opens = run.Of("open-app");
  ASSERT_EQ(opens.size(), 2u);
  EXPECT_EQ(opens[0]["started"], true);
  EXPECT_EQ(opens[0]["brought_to_front"], false);
  EXPECT_EQ(opens[1]["started"], false);
  EXPECT_EQ(opens[1]["brought_to_front"], true);
}

TEST_F(RepairTest, TesvarStartedAgainAsItQuitsStopsTheJobBeforeTheResets) {
  const pid_t app = mac_.StartApp(AppPath, "respawn");
  mac_.SetAnswers({kConfirmRepair, kDone});
  const ToolRun run = mac_.RunRepair();
  claims::World world;
  world.initial = app;
  world.tesvar_unseen = true;  // Started again by the app itself.
  ExpectClaims(mac_, run, world);
  EXPECT_EQ(run.AlertTitles(),
            (std::vector<std::string>{kConfirmation, "Quit Tesvar first"}));
  EXPECT_EQ(run.Of("app-terminate").size(), 1u);
  EXPECT_TRUE(SimMac::Ends(app));
  EXPECT_TRUE(mac_.ResetToolCalls().empty());
}

TEST_F(RepairTest, DecliningGuardEndsTheJobWithItsOwnDialogOnly) {
  {
    mac_.InstallTesvar(AppPath, "com.example.impostor");
    mac_.SetAnswers({kConfirmRepair, kDone, kDone});
    const ToolRun run = mac_.RunRepair();
    claims::World world;
    world.at_start = "another app";
    ExpectClaims(mac_, run, world);
    EXPECT_EQ(run.AlertTitles(),
              (std::vector<std::string>{kConfirmation,
                                        "Installation could not be verified"}));
    EXPECT_TRUE(run.Of("launch").empty());
    EXPECT_TRUE(mac_.ResetToolCalls().empty());
  }
  {
    mac_.InstallTesvar();  // The genuine one again.
    // Its 10 s, in a clock twenty times as fast.
    mac_.CompressClock();
    const pid_t app = mac_.StartApp(AppPath, "ignore");
    mac_.SetAnswers({kConfirmRepair, kDone, kDone});
    const ToolRun run = mac_.RunRepair();
    claims::World world;
    world.initial = app;
    ExpectClaims(mac_, run, world);
    EXPECT_EQ(run.AlertTitles(),
              (std::vector<std::string>{kConfirmation, "Quit Tesvar first"}));
    EXPECT_TRUE(mac_.ResetToolCalls().empty());
    EXPECT_TRUE(SimMac::IsAlive(app));
    EXPECT_GE(run.seconds, 10.0);
  }
}

}  // namespace
