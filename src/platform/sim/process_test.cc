#include "platform/sim/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/sim/io.h"
#include "sim_mac.h"

namespace sim {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Waits for |process| the way the tool does: slices of the run loop.
void AwaitExit(Process& process, double limit) {
  const auto give_up =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double>(limit));
  while (!process.HasExited() && Clock::now() < give_up)
    WaitForProcessesUntil(Clock::now() + std::chrono::milliseconds(100));
}

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testing_sim::MakeTempDir("tesvar-process"); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ + "/" + name);
    return std::string((std::istreambuf_iterator<char>(in)),
                       std::istreambuf_iterator<char>());
  }
  std::string dir_;
};

TEST_F(ProcessTest, ChildGetsExactlyItsArgumentsAndNoOtherDescriptor) {
  // A descriptor the tool holds without close-on-exec must not leak.
  const int stray = open("/dev/null", O_RDONLY);
  ASSERT_GE(stray, 3);
  // The shell stays itself while it waits for "sleep" (the last command,
  // which it would run in its own place, is "exit").
  auto child = Spawn("/bin/sh", {"-c", "sleep 5; exit", "sh", "$HOME;rm", ""});
  close(stray);
  ASSERT_NE(child, nullptr);
  const std::string proc = "/proc/" + std::to_string(child->pid);
  // The exec may take a moment; the command line changes when it is done.
  const std::string expected("/bin/sh\0-c\0sleep 5; exit\0sh\0$HOME;rm\0\0",
                             38);
  std::string cmdline;
  testing_sim::WaitUntil([&] {
    std::ifstream in(proc + "/cmdline");
    cmdline.assign(std::istreambuf_iterator<char>(in), {});
    return cmdline == expected;
  });
  EXPECT_EQ(cmdline, expected);
  // The kernel shows the new command line a moment before it closes the
  // descriptors marked close-on-exec: a leak is one that stays.
  std::vector<std::string> fds;
  testing_sim::WaitUntil(
      [&] {
        fds.clear();
        for (const auto& entry :
             std::filesystem::directory_iterator(proc + "/fd"))
          fds.push_back(entry.path().filename());
        std::sort(fds.begin(), fds.end());
        return fds == std::vector<std::string>{"0", "1", "2"};
      },
      2);
  EXPECT_EQ(fds, (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(std::filesystem::read_symlink(proc + "/fd/1"), "/dev/null");
  EXPECT_EQ(std::filesystem::read_symlink(proc + "/fd/2"), "/dev/null");
  // The shell's "sleep" goes with it, rather than outliving the test; the
  // shell may not have started it yet.
  const std::string children =
      proc + "/task/" + std::to_string(child->pid) + "/children";
  pid_t sleeper = 0;
  testing_sim::WaitUntil([&] {
    std::ifstream(children) >> sleeper;
    return sleeper != 0;
  });
  if (sleeper > 0) kill(sleeper, SIGKILL);
  child->Signal(SIGKILL);
  AwaitExit(*child, 5);
}

TEST_F(ProcessTest, CannotStartWhatIsMissingOrNotExecutable) {
  EXPECT_EQ(Spawn(dir_ + "/missing", {}), nullptr);
  std::ofstream(dir_ + "/plain") << "#!/bin/sh\nexit 0\n";
  EXPECT_EQ(Spawn(dir_ + "/plain", {}), nullptr);
  // No shell is tried for a file without an interpreter line.
  std::ofstream(dir_ + "/script") << "touch '" << dir_ << "/ran'\n";
  chmod((dir_ + "/script").c_str(), 0755);
  auto child = Spawn(dir_ + "/script", {});
  if (child) AwaitExit(*child, 5);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/ran"));
}

TEST_F(ProcessTest, ChildrenStartWithDefaultSignalsWhateverTheToolInherited) {
  // As if started by a launcher that ignores and blocks SIGTERM and ignores
  // SIGCHLD.
  sigset_t block, saved_mask;
  sigemptyset(&block);
  sigaddset(&block, SIGTERM);
  sigprocmask(SIG_BLOCK, &block, &saved_mask);
  auto saved_term = signal(SIGTERM, SIG_IGN);
  auto saved_child = signal(SIGCHLD, SIG_IGN);

  auto sleeper = Spawn("/bin/sleep", {"30"});
  ASSERT_NE(sleeper, nullptr);
  const auto start = Clock::now();
  ASSERT_TRUE(sleeper->Signal(SIGTERM));
  AwaitExit(*sleeper, 5);
  EXPECT_TRUE(sleeper->HasExited());
  EXPECT_TRUE(WIFSIGNALED(*sleeper->status));
  EXPECT_EQ(WTERMSIG(*sleeper->status), SIGTERM);
  EXPECT_LT(SecondsSince(start), 2.0);

  auto exit3 = Spawn("/bin/sh", {"-c", "exit 3"});
  ASSERT_NE(exit3, nullptr);
  AwaitExit(*exit3, 5);
  EXPECT_TRUE(WIFEXITED(*exit3->status));
  EXPECT_EQ(WEXITSTATUS(*exit3->status), 3);

  signal(SIGCHLD, saved_child);
  signal(SIGTERM, saved_term);
  sigprocmask(SIG_SETMASK, &saved_mask, nullptr);
}

TEST_F(ProcessTest, SliceEndsWhenAWatchedChildExits) {
  auto child = Spawn("/bin/sleep", {"0.05"});
  ASSERT_NE(child, nullptr);
  const auto start = Clock::now();
  WaitForProcessesUntil(Clock::now() + std::chrono::seconds(3));
  EXPECT_LT(SecondsSince(start), 1.0);
  EXPECT_TRUE(child->HasExited());

  // With nothing left to watch, a slice lasts until its date.
  const auto idle = Clock::now();
  WaitForProcessesUntil(Clock::now() + std::chrono::milliseconds(100));
  EXPECT_GE(SecondsSince(idle), 0.099);
}

TEST_F(ProcessTest, AbandonedChildIsReapedByALaterSliceWithoutAThread) {
  pid_t pid;
  {
    auto child = Spawn("/bin/sleep", {"0.2"});
    ASSERT_NE(child, nullptr);
    pid = child->pid;
  }  // Released while still running.
  // Nothing was started for it: a thread could fail to start (a stack limit
  // no thread stack fits in, a process limit) and end the tool.
  const auto threads = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                         std::filesystem::directory_iterator());
  };
  EXPECT_EQ(threads(), 1);
  const std::string proc = "/proc/" + std::to_string(pid);
  const auto give_up = Clock::now() + std::chrono::seconds(5);
  while (std::filesystem::exists(proc) && Clock::now() < give_up)
    WaitForProcessesUntil(Clock::now() + std::chrono::milliseconds(100));
  EXPECT_FALSE(std::filesystem::exists(proc));  // Not even a zombie.
}

}  // namespace
}  // namespace sim
