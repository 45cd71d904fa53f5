// The test helper itself: a run that goes wrong must fail the test quickly
// and say why, and nothing it started may outlive the test.

#include "sim_mac.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "answers.h"

namespace testing_sim {
namespace {

// The failures that |run| records, kept from the test's own result.
template <typename Run>
std::vector<std::string> FailuresOf(Run run) {
  testing::TestPartResultArray results;
  {
    testing::ScopedFakeTestPartResultReporter reporter(
        testing::ScopedFakeTestPartResultReporter::
            INTERCEPT_ONLY_CURRENT_THREAD,
        &results);
    run();
  }
  std::vector<std::string> messages;
  for (int i = 0; i < results.size(); ++i)
    messages.push_back(results.GetTestPartResult(i).message());
  return messages;
}

bool Mentions(const std::string& message, const std::string& part) {
  return message.find(part) != std::string::npos;
}

TEST(SimMacHelper, RunThatGoesWrongFailsQuicklyAndSaysWhy) {
  SimMac mac;
  // A tool that crashes, then a look at an event it never wrote.
  const std::vector<std::string> crashed = FailuresOf([&mac] {
    const ToolRun run =
        mac.Run("/bin/sh", {"-c", "echo boom >&2; kill -SEGV $$"});
    EventAt(run.Of("alert"), 2);
  });
  ASSERT_EQ(crashed.size(), 2u);
  EXPECT_TRUE(Mentions(crashed[0], "exited with 139")) << crashed[0];
  EXPECT_TRUE(Mentions(crashed[0], "boom")) << crashed[0];
  EXPECT_TRUE(Mentions(crashed[1], "no event at 2 among 0")) << crashed[1];

  // A tool that hangs is killed at the run's deadline.
  const auto start = std::chrono::steady_clock::now();
  const std::vector<std::string> hung =
      FailuresOf([&mac] { mac.Run("/bin/sleep", {"30"}, {}, 0.5); });
  EXPECT_LT(
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count(),
      5.0);
  ASSERT_FALSE(hung.empty());
  EXPECT_TRUE(Mentions(hung[0], "did not finish within 0.5 s")) << hung[0];
}

TEST(SimMacHelper, StandInsNeverOutliveTheTestThatStartedThem) {
  SimMac mac;
  mac.InstallTesvar();
  int report[2], go[2];
  ASSERT_EQ(pipe(report), 0);
  ASSERT_EQ(pipe(go), 0);
  const pid_t test = fork();
  if (test == 0) {
    // A test process that starts a stand-in, then dies without cleaning up,
    // as a crashed test would.
    const pid_t app = mac.StartApp("/Applications/Tesvar.app", "ignore");
    (void)!write(report[1], &app, sizeof app);
    char byte;
    (void)!read(go[0], &byte, 1);
    _exit(1);
  }
  pid_t app = 0;
  ASSERT_EQ(read(report[0], &app, sizeof app),
            static_cast<ssize_t>(sizeof app));
  // It holds none of the test's output, which CTest waits on.
  const std::string fd = "/proc/" + std::to_string(app) + "/fd/";
  for (const char* n : {"0", "1", "2"}) {
    char target[64] = {};
    ASSERT_GT(readlink((fd + n).c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "/dev/null") << n;
  }
  (void)!write(go[1], "x", 1);
  waitpid(test, nullptr, 0);
  // It is no child of this process's: gone once nothing of it is left but,
  // at most, a zombie that its parent has not reaped.
  const auto gone = [app] {
    std::ifstream stat("/proc/" + std::to_string(app) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    return text.empty() || text.find(") Z ") != std::string::npos;
  };
  EXPECT_TRUE(WaitUntil(gone, 5));
  for (int end : {report[0], report[1], go[0], go[1]}) close(end);
}

TEST(SimMacHelper, StopsWhatTheToolLeftBeforeTheFolderGoes) {
  std::string root;
  pid_t orphan = 0;
  {
    SimMac mac;
    mac.InstallTesvar();
    root = mac.root();
    // What the tool leaves: an app it opened, which checked in, and a reset
    // tool's child that writes into the folder without pause, whose parent
    // has exited.
    mac.WriteFile("/bin/keep-writing",
                  "#!/bin/sh\n( while :; do echo x >> \"$1/app.log\"; done "
                  ") >/dev/null 2>&1 & echo $! > \"$1/orphan\"\n",
                  0755);
    const ToolRun run = mac.Run(mac.Host("/bin/keep-writing"), {root});
    EXPECT_EQ(run.status, 0);
    std::ifstream(root + "/orphan") >> orphan;
    mac.SetAnswers({kConfirmRepair, kOpenAccessibility, kDone});
    mac.WriteResetTool("exit 0");
    EXPECT_EQ(EventAt(mac.RunRepair().Of("open-app"), 0)["started"], true);
    ASSERT_TRUE(WaitUntil([&mac] { return mac.Exists("/launched.log"); }));
  }
  EXPECT_GT(orphan, 0);
  EXPECT_EQ(LiveDescendants(), std::vector<pid_t>{});
  EXPECT_FALSE(std::filesystem::exists(root)) << root;
}

}  // namespace
}  // namespace testing_sim
