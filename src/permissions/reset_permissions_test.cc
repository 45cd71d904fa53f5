#include "permissions/reset_permissions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/sim/process.h"
#include "sim_mac.h"

namespace {

using Clock = std::chrono::steady_clock;
using testing_sim::SimMac;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

const char kAccessibility[] = "reset Accessibility com.dorvane.tesvar";
const char kListenEvent[] = "reset ListenEvent com.dorvane.tesvar";

// A reset tool that behaves per service: $2 is the service name.
std::string PerService(const std::string& accessibility,
                       const std::string& listen_event) {
  return "case \"$2\" in\n  Accessibility) " + accessibility +
         " ;;\n  ListenEvent) " + listen_event + " ;;\nesac";
}

TEST(ResetPermissions, JudgesEachRunByItsExitStatus) {
  struct Case {
    const char* name;
    std::string tool;
    UnconfirmedList unconfirmed;
  } cases[] = {
      {"both confirmed", "exit 0", {}},
      {"first fails", PerService("exit 1", "exit 0"), {"Accessibility"}},
      {"second fails", PerService("exit 0", "exit 2"), {"ListenEvent"}},
      {"both fail", "exit 1", {"Accessibility", "ListenEvent"}},
      {"killed by a signal",
       PerService("kill -KILL $$", "exit 0"),
       {"Accessibility"}},
      {"noisy but confirmed", "echo out; echo err >&2; exit 0", {}},
  };
  for (const Case& c : cases) {
    SimMac mac;
    mac.WriteResetTool(c.tool);
    mac.UseInThisProcess();
    EXPECT_EQ(ResetPermissions(), c.unconfirmed) << c.name;
    EXPECT_EQ(mac.ResetToolCalls(),
              (std::vector<std::string>{kAccessibility, kListenEvent}))
        << c.name;
  }
}

TEST(ResetPermissions, ToolThatCannotStartLeavesBothUnconfirmedAtOnce) {
  struct Case {
    const char* setup;
    const char* contents;  // Null: no file at all.
    int mode;
  } cases[] = {
      {"missing", nullptr, 0},
      {"not executable", "#!/bin/sh\nexit 0\n", 0644},
      {"no interpreter", "exit 0\n", 0755},
  };
  for (const auto& [setup, contents, mode] : cases) {
    SimMac mac;
    if (contents) mac.WriteFile("/usr/bin/tccutil", contents, mode);
    mac.UseInThisProcess();
    const std::size_t slices = sim::Slices().run;
    EXPECT_EQ(ResetPermissions(),
              (UnconfirmedList{"Accessibility", "ListenEvent"}))
        << setup;
    // No waiting at all. The simulated Mac's count is asked, not the time:
    // a stray slice lasts 0.1 s, which a loaded machine blurs.
    EXPECT_EQ(sim::Slices().run, slices) << setup;
    const std::vector<testing_sim::Json> events = mac.Events();
    ASSERT_EQ(events.size(), 2u) << setup;
    for (const testing_sim::Json& launch : events) {
      EXPECT_EQ(launch["event"], "launch");
      EXPECT_EQ(launch["path"], "/usr/bin/tccutil");
      EXPECT_EQ(launch["started"], false);
    }
  }
}

TEST(ResetPermissions, QuickRunsCostMillisecondsAndOutputGoesNowhere) {
  SimMac mac;
  mac.WriteResetTool("echo to-standard-output; echo to-standard-error >&2");
  mac.UseInThisProcess();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const auto start = Clock::now();
  EXPECT_EQ(ResetPermissions(), UnconfirmedList{});
  const double took = SecondsSince(start);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Waiting to the end of each slice would cost at least 0.2 s.
  EXPECT_LT(took, 0.2);
  const std::vector<testing_sim::Json> events = mac.Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["args"],
            (std::vector<std::string>{"reset", "Accessibility",
                                      "com.dorvane.tesvar"}));
  EXPECT_EQ(
      events[1]["args"],
      (std::vector<std::string>{"reset", "ListenEvent", "com.dorvane.tesvar"}));
}

// The bounds below are the tool's own figures, 15 s a run, written out
// rather than read from the constant that sets them, so that a change of the
// constant fails here. They are timed in the simulated Mac's clock, run
// twenty times as fast, where a reset tool's own time (WaitCommand) passes
// at the same pace. Beyond the bound a run may take one slice and the real
// time of starting the runs, twenty-fold: a few seconds at most on a loaded
// machine.
constexpr double kLatitude = 5.0;

TEST(ResetPermissions, SlowRunThatEndsWithinItsTimeIsConfirmed) {
  SimMac mac;
  // 12 s each, of the 15 s a run is given.
  mac.WriteResetTool(testing_sim::WaitCommand(12, 0));
  mac.UseInThisProcess();
  mac.CompressClock();
  const auto start = Clock::now();
  EXPECT_EQ(ResetPermissions(), UnconfirmedList{});
  const double took = mac.ToolSecondsSince(start);
  EXPECT_GE(took, 2 * 12.0);
  EXPECT_LT(took, 2 * 12.0 + kLatitude);
  // Two runs, neither asked to terminate.
  std::vector<std::string> kinds;
  for (const auto& event : mac.Events()) kinds.push_back(event["event"]);
  EXPECT_EQ(kinds, (std::vector<std::string>{"launch", "launch"}));
}

TEST(ResetPermissions, HangingRunIsAbandonedAfterItsDeadline) {
  SimMac mac;
  // The first run hangs and shrugs off the termination request.
  mac.WriteResetTool(PerService(
      "trap '' TERM; echo $$ > '" + mac.root() + "/hung.pid'; exec sleep 25",
      "exit 0"));
  mac.UseInThisProcess();
  mac.CompressClock();
  const auto start = Clock::now();
  EXPECT_EQ(ResetPermissions(), UnconfirmedList{"Accessibility"});
  const double took = mac.ToolSecondsSince(start);
  EXPECT_GE(took, 15.0);
  EXPECT_LT(took, 15.0 + kLatitude);

  const std::vector<testing_sim::Json> events = mac.Events();
  std::vector<std::string> kinds;
  for (const auto& event : events) kinds.push_back(event["event"]);
  EXPECT_EQ(kinds,
            (std::vector<std::string>{"launch", "task-terminate", "launch"}));
  EXPECT_EQ(testing_sim::EventAt(events, 1)["path"], "/usr/bin/tccutil");
  // The hung run was asked once and is still going: no forced kill.
  pid_t hung = 0;
  std::ifstream(mac.Host("/hung.pid")) >> hung;
  ASSERT_GT(hung, 0);
  EXPECT_EQ(kill(hung, 0), 0);
  kill(hung, SIGKILL);
}

TEST(ResetPermissions, RunThatEndsJustAfterItsDeadlineIsStillUnconfirmed) {
  // 16 s is past the 15 s a run is given: the run is abandoned at 15 s,
  // whatever it would have said a second later.
  SimMac mac;
  mac.WriteResetTool(testing_sim::WaitCommand(16, 0));
  mac.UseInThisProcess();
  mac.CompressClock();
  EXPECT_EQ(ResetPermissions(),
            (UnconfirmedList{"Accessibility", "ListenEvent"}));
}

TEST(ResetPermissions, WholeStepIsBoundedWhenBothRunsHang) {
  SimMac mac;
  mac.WriteResetTool("exec sleep 40");
  mac.UseInThisProcess();
  mac.CompressClock();
  const auto start = Clock::now();
  EXPECT_EQ(ResetPermissions(),
            (UnconfirmedList{"Accessibility", "ListenEvent"}));
  const double took = mac.ToolSecondsSince(start);
  EXPECT_GE(took, 2 * 15.0);
  EXPECT_LT(took, 2 * 15.0 + kLatitude);
}

}  // namespace
