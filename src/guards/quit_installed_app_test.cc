#include "guards/quit_installed_app.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "answers.h"
#include "mounts.h"
#include "platform/sim/process.h"
#include "sim_mac.h"

namespace {

using Clock = std::chrono::steady_clock;
using testing_sim::kDone;
using testing_sim::SimMac;

constexpr char kCopy[] = "/Users/tester/Downloads/Tesvar.app";

class QuitInstalledAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mac_.InstallTesvar(AppPath);
    mac_.SetAnswers({kDone});
    mac_.UseInThisProcess();  // Stand-ins started later log to this root.
  }

  // The pids that were asked to quit, in order.
  std::vector<pid_t> Requested() const {
    std::vector<pid_t> pids;
    for (const auto& event : mac_.Events())
      if (event["event"] == "app-terminate") pids.push_back(event["pid"]);
    return pids;
  }
  std::vector<std::string> Dialogs() const {
    std::vector<std::string> titles;
    for (const auto& event : mac_.Events())
      if (event["event"] == "alert") titles.push_back(event["title"]);
    return titles;
  }
  // When the stand-in |pid| exited, as it logged it.
  Clock::time_point ExitTime(pid_t pid) const {
    std::ifstream in(mac_.Host("/exited.log"));
    pid_t logged;
    long long nanoseconds;
    while (in >> logged >> nanoseconds) {
      if (logged == pid)
        return Clock::time_point(std::chrono::nanoseconds(nanoseconds));
    }
    ADD_FAILURE() << "no exit logged for " << pid;
    return Clock::now();
  }
  // What the stand-ins logged: "term PID" and "exit PID" lines, in order.
  std::vector<std::string> AppLog() const {
    std::vector<std::string> lines;
    std::ifstream in(mac_.Host("/app.log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  SimMac mac_;
};

TEST_F(QuitInstalledAppTest, NothingRunningPassesAtOnce) {
  // No request, so nothing to wait for, and no dialog.
  EXPECT_TRUE(QuitInstalledApp());
  EXPECT_TRUE(mac_.Events().empty());
}

TEST_F(QuitInstalledAppTest, LeavesCopiesElsewhereAlone) {
  mac_.InstallTesvar(kCopy);
  const pid_t copy = mac_.StartApp(kCopy);
  EXPECT_TRUE(QuitInstalledApp());
  EXPECT_TRUE(Requested().empty());
  EXPECT_TRUE(SimMac::IsAlive(copy));
}

TEST_F(QuitInstalledAppTest, QuitsAnInstanceStartedThroughALink) {
  mac_.Link(mac_.Host(AppPath), "/Users/tester/Shortcut.app");
  const pid_t app = mac_.StartApp("/Users/tester/Shortcut.app");
  EXPECT_TRUE(QuitInstalledApp());
  EXPECT_EQ(Requested(), std::vector<pid_t>{app});
  EXPECT_TRUE(SimMac::Ends(app));
  // Its bundle location is where it was started from; the quit step
  // resolved the link itself.
  const auto request = testing_sim::EventAt(mac_.Events(), 0);
  EXPECT_EQ(request["path"], "/Users/tester/Shortcut.app");
}

TEST_F(QuitInstalledAppTest,
       QuitsTheInstalledAppUnderEverySpellingOfItsFolder) {
  // Second spellings of /Applications that resolving links collapses not:
  // the data volume's, a firmlink on a Mac, and another letter case, which
  // names the same folder on a volume that ignores case. Here mounts of the
  // one folder, as a firmlink is no link.
  testing_sim::PrivateMounts mounts;
  if (!mounts.unavailable().empty()) GTEST_SKIP() << mounts.unavailable();
  ASSERT_TRUE(mounts.Bind(mac_.Host("/Applications"),
                          mac_.Host("/System/Volumes/Data/Applications")));
  ASSERT_TRUE(
      mounts.Bind(mac_.Host("/Applications"), mac_.Host("/applications")));
  // And a copy in a folder of the same name elsewhere, which is not ours.
  mac_.InstallTesvar("/Users/tester/Applications/Tesvar.app");
  const pid_t copy = mac_.StartApp("/Users/tester/Applications/Tesvar.app");
  for (const char* spelling : {"/System/Volumes/Data/Applications/Tesvar.app",
                               "/applications/Tesvar.app"}) {
    const pid_t app = mac_.StartApp(spelling);
    EXPECT_TRUE(TesvarMayBeRunning()) << spelling;
    EXPECT_TRUE(QuitInstalledApp()) << spelling;
    EXPECT_EQ(Requested().back(), app) << spelling;
    EXPECT_EQ(testing_sim::EventAt(mac_.Events(), -1)["path"], spelling);
    EXPECT_TRUE(SimMac::Ends(app)) << spelling;
    EXPECT_FALSE(TesvarMayBeRunning()) << spelling;
  }
  EXPECT_EQ(Requested().size(), 2u);  // The copy was never asked.
  EXPECT_TRUE(SimMac::IsAlive(copy));
  EXPECT_TRUE(Dialogs().empty());
}

TEST_F(QuitInstalledAppTest, InstanceWhoseBundleCannotBePlacedHoldsTheStep) {
  // Started through /Apps, a link to /Applications, which is gone since: its
  // bundle location leads nowhere, and it may be the installed app as well
  // as a copy. It is not asked, since it is not known to be ours, but the
  // step declines while it runs.
  mac_.Link(mac_.Host("/Applications"), "/Apps");
  const pid_t app = mac_.StartApp("/Apps/Tesvar.app");
  std::filesystem::remove(mac_.Host("/Apps"));
  EXPECT_TRUE(TesvarMayBeRunning());
  EXPECT_FALSE(QuitInstalledApp());
  EXPECT_TRUE(Requested().empty());
  EXPECT_EQ(Dialogs(), std::vector<std::string>{"Quit Tesvar first"});
  EXPECT_TRUE(SimMac::IsAlive(app));
  // Once it has exited, it holds nothing up.
  kill(app, SIGKILL);
  ASSERT_TRUE(testing_sim::WaitUntil([app] { return !SimMac::IsAlive(app); }));
  EXPECT_FALSE(TesvarMayBeRunning());
  EXPECT_TRUE(QuitInstalledApp());
}

TEST_F(QuitInstalledAppTest, CopyElsewhereIsNotTakenForTesvarRunningAgain) {
  mac_.InstallTesvar(kCopy);
  mac_.StartApp(kCopy);
  EXPECT_FALSE(TesvarMayBeRunning());
  const pid_t app = mac_.StartApp(AppPath);
  EXPECT_TRUE(TesvarMayBeRunning());
  EXPECT_TRUE(Dialogs().empty());  // It only looks.
  EXPECT_TRUE(Requested().empty());
  EXPECT_TRUE(SimMac::IsAlive(app));
}

TEST_F(QuitInstalledAppTest, WaitEndsSoonAfterASlowInstanceCloses) {
  // It exits halfway through a slice, which then ends at its exit rather
  // than another 0.05 s later. Counted, not timed: on a loaded machine the
  // slices drift, and the rest of one could last any time at all.
  const pid_t app = mac_.StartApp(AppPath, "slow=2.05");
  const sim::SliceCounts before = sim::Slices();
  const auto start = Clock::now();
  EXPECT_TRUE(QuitInstalledApp());
  const auto done = Clock::now();
  EXPECT_GE(std::chrono::duration<double>(done - start).count(), 2.05);
  // (Other tests' stand-ins, found and watched too, may end slices early
  // as well.) The simulated Mac's count is asked, not the time: a slice
  // that ends at the exit and one that runs to its date differ by less than
  // a slice, which a loaded machine blurs.
  EXPECT_GE(sim::Slices().ended_early - before.ended_early, 1u);
  // Nothing else holds it up after the exit.
  EXPECT_LT(std::chrono::duration<double>(done - ExitTime(app)).count(), 0.25);
  EXPECT_TRUE(Dialogs().empty());
  EXPECT_TRUE(SimMac::Ends(app));
}

// The bound is the tool's own figure, 10 s an instance, written out rather
// than read from the constant that sets it, so that a change of the constant
// fails here. It is timed in the simulated Mac's clock, run twenty times as
// fast, in which the stand-in's own delays (slow=) pass too. Beyond the bound
// a wait may take one slice and the real time of a quit request, twenty-fold.
constexpr double kLatitude = 3.0;

TEST_F(QuitInstalledAppTest, InstanceThatClosesWithinItsTimeHasClosed) {
  mac_.CompressClock();
  // 8 s after the request, of the 10 s it is given.
  const pid_t app = mac_.StartApp(AppPath, "slow=8");
  const auto start = Clock::now();
  EXPECT_TRUE(QuitInstalledApp());
  const double took = mac_.ToolSecondsSince(start);
  EXPECT_GE(took, 8.0);
  EXPECT_LT(took, 10.0);
  EXPECT_EQ(Requested(), std::vector<pid_t>{app});
  EXPECT_TRUE(Dialogs().empty());
  EXPECT_TRUE(SimMac::Ends(app));
}

TEST_F(QuitInstalledAppTest, RefusingInstanceIsLeftRunningAfterItsDeadline) {
  mac_.CompressClock();
  const pid_t app = mac_.StartApp(AppPath, "ignore");
  const auto start = Clock::now();
  EXPECT_FALSE(QuitInstalledApp());
  const double took = mac_.ToolSecondsSince(start);
  EXPECT_GE(took, 10.0);
  EXPECT_LT(took, 10.0 + kLatitude);
  EXPECT_EQ(Requested(), std::vector<pid_t>{app});  // One request, no more.
  EXPECT_EQ(Dialogs(), std::vector<std::string>{"Quit Tesvar first"});
  const auto dialog = testing_sim::EventAt(mac_.Events(), -1);
  EXPECT_EQ(dialog["text"],
            "Tesvar did not finish closing. Save any text in its Converter, "
            "quit Tesvar, then run this helper again. No force quit was "
            "performed.");
  EXPECT_TRUE(SimMac::IsAlive(app));
}

TEST_F(QuitInstalledAppTest, InstancesCloseOneAtATimeInStartOrder) {
  const pid_t first = mac_.StartApp(AppPath, "slow=0.3");
  mac_.InstallTesvar(kCopy);
  const pid_t copy = mac_.StartApp(kCopy);  // Between the two: untouched.
  const pid_t second = mac_.StartApp(AppPath, "slow=0.3");
  EXPECT_TRUE(QuitInstalledApp());
  EXPECT_EQ(Requested(), (std::vector<pid_t>{first, second}));
  // The second is asked only once the first has gone.
  EXPECT_EQ(
      AppLog(),
      (std::vector<std::string>{
          "term " + std::to_string(first), "exit " + std::to_string(first),
          "term " + std::to_string(second), "exit " + std::to_string(second)}));
  EXPECT_TRUE(SimMac::IsAlive(copy));
}

TEST_F(QuitInstalledAppTest, StopsAtTheFirstInstanceThatStaysOpen) {
  mac_.CompressClock();
  const pid_t stubborn = mac_.StartApp(AppPath, "ignore");
  const pid_t later = mac_.StartApp(AppPath);
  EXPECT_FALSE(QuitInstalledApp());
  EXPECT_EQ(Requested(), std::vector<pid_t>{stubborn});
  EXPECT_TRUE(SimMac::IsAlive(later));  // Never asked.
  EXPECT_EQ(Dialogs(), std::vector<std::string>{"Quit Tesvar first"});
}

TEST_F(QuitInstalledAppTest, SecondInstanceStayingOpenFailsAfterItsOwnWait) {
  mac_.CompressClock();
  // The first takes 6 s of its 10: the second's deadline is its own, 10 s
  // from its own request, not what is left of the first's.
  const pid_t first = mac_.StartApp(AppPath, "slow=6");
  const pid_t stubborn = mac_.StartApp(AppPath, "ignore");
  const auto start = Clock::now();
  EXPECT_FALSE(QuitInstalledApp());
  const double took = mac_.ToolSecondsSince(start);
  EXPECT_GE(took, 6.0 + 10.0);
  EXPECT_LT(took, 6.0 + 10.0 + kLatitude);
  EXPECT_EQ(Requested(), (std::vector<pid_t>{first, stubborn}));
  EXPECT_TRUE(SimMac::Ends(first));
  EXPECT_EQ(Dialogs(), std::vector<std::string>{"Quit Tesvar first"});
}

TEST_F(QuitInstalledAppTest, InstanceGoneBeforeItsTurnCostsNothing) {
  const pid_t first = mac_.StartApp(AppPath, "slow=0.55");
  const pid_t second = mac_.StartApp(AppPath);
  // The user quits the second while the tool waits for the first.
  std::thread user([second] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(second, SIGKILL);
  });
  EXPECT_TRUE(QuitInstalledApp());
  const auto done = Clock::now();
  user.join();
  // Its turn costs no wait, which would last to its 10-second deadline: the
  // step is over moments after the first one's exit.
  EXPECT_LT(std::chrono::duration<double>(done - ExitTime(first)).count(),
            0.25);
  EXPECT_TRUE(Dialogs().empty());
  EXPECT_TRUE(SimMac::Ends(first));
}

}  // namespace
