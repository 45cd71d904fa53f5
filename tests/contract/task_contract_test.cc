// Child processes, as the permission reset runs tccutil: started directly,
// their exit status read once they have stopped, ended by one termination
// request, collected once they end even when no one awaits them, and their
// output sent nowhere.

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "contract/fixture.h"
#include "contract/wait.h"
#include "platform/file_manager.h"
#include "platform/task.h"
#include "platform/url.h"

namespace contract {
namespace {

// A task for |executable| with |args| and its output to the null device.
platform::TaskRef MakeTask(const std::string& executable,
                           const std::vector<std::string>& args) {
  const platform::TaskRef task = platform::NewTask();
  platform::SetExecutableURL(task, platform::FileURLWithPath(executable));
  platform::SetArguments(task, args);
  platform::SetStandardOutput(task, platform::FileHandleWithNullDevice());
  platform::SetStandardError(task, platform::FileHandleWithNullDevice());
  return task;
}

bool AwaitStop(const platform::TaskRef& task) {
  return RunLoopUntil([&task] { return !platform::IsRunning(task); }, 10.0);
}

TEST(ContractTask, MissingExecutableDoesNotStart) {
  Fixture fixture;
  const platform::TaskRef task = MakeTask(fixture.At("missing-tool"), {});
  EXPECT_FALSE(platform::LaunchAndReturnError(task));
  EXPECT_FALSE(platform::IsRunning(task));
}

TEST(ContractTask, ExitStatusIsReadAfterTheExit) {
  Fixture fixture;
  for (const int status : {0, 3}) {
    const platform::TaskRef task =
        MakeTask(kShell, {"-c", "sleep 0.2; exit " + std::to_string(status)});
    ASSERT_TRUE(platform::LaunchAndReturnError(task));
    EXPECT_TRUE(platform::IsRunning(task));
    ASSERT_TRUE(AwaitStop(task));
    EXPECT_EQ(platform::TerminationStatus(task), status);
  }
}

TEST(ContractTask, TerminationRequestEndsAChild) {
  Fixture fixture;
  const platform::TaskRef task = MakeTask(kSleep, {"30"});
  ASSERT_TRUE(platform::LaunchAndReturnError(task));
  platform::Terminate(task);
  ASSERT_TRUE(AwaitStop(task));
  // Ended by the signal, so never a status that reads as a confirmed run.
  EXPECT_NE(platform::TerminationStatus(task), 0);
}

TEST(ContractTask, TerminationRequestIsOneTheChildMayAnswer) {
  // A request, never a forced end: a child that catches it ends as it
  // chooses, here with status 7.
  Fixture fixture;
  const std::string ready = fixture.At("trap-set");
  const platform::TaskRef task =
      MakeTask(kShell, {"-c",
                        "trap 'exit 7' TERM; : >\"$0\"; "
                        "while :; do sleep 0.05; done",
                        fixture.PathForChildren(ready)});
  ASSERT_TRUE(platform::LaunchAndReturnError(task));
  const bool trap_set = RunLoopUntil(
      [&ready] {
        return platform::ExistenceAtPath(ready) == platform::Existence::kExists;
      },
      10.0);
  platform::Terminate(task);
  ASSERT_TRUE(AwaitStop(task));
  ASSERT_TRUE(trap_set);
  EXPECT_EQ(platform::TerminationStatus(task), 7);
}

// Whether this process's child |pid| has been collected (waited for), by
// anyone: no longer a child at all, rather than one that runs or a zombie.
// Asked without collecting it (WNOWAIT).
bool IsCollected(pid_t pid) {
  siginfo_t info{};
  int result;
  do
    result = waitid(P_PID, static_cast<id_t>(pid), &info,
                    WEXITED | WNOHANG | WNOWAIT);
  while (result != 0 && errno == EINTR);
  return result != 0 && errno == ECHILD;
}

TEST(ContractTask, ChildEndedAndLetGoIsCollected) {
  // The reset sends a tccutil that overruns its deadline one termination
  // request and goes on without awaiting it or keeping its task. Once it
  // has ended it must still be collected, within a few slices of the run
  // loop, not left a zombie until the tool exits.
  Fixture fixture;
  const std::string pid_file = fixture.At("child-pid");
  platform::TaskRef task =
      MakeTask(kShell, {"-c", "echo $$ >\"$0\"; exec sleep 30",
                        fixture.PathForChildren(pid_file)});
  ASSERT_TRUE(platform::LaunchAndReturnError(task));
  pid_t pid = 0;
  ASSERT_TRUE(RunLoopUntil(
      [&] {
        const std::string told = fixture.ReadFile(pid_file);
        if (told.empty() || told.back() != '\n') return false;
        pid = static_cast<pid_t>(atoi(told.c_str()));
        return true;
      },
      10.0));
  ASSERT_GT(pid, 0);
  EXPECT_FALSE(IsCollected(pid)) << "the child was collected while it ran";
  platform::Terminate(task);
  task.reset();
  EXPECT_TRUE(RunLoopUntil([pid] { return IsCollected(pid); }, 5.0))
      << "the ended child was never collected";
}

TEST(ContractTask, OutputGoesToTheNullDevice) {
  Fixture fixture;
  // This test's own standard output and error, caught in a file meanwhile.
  char caught[] = "/tmp/tesvar-contract-output-XXXXXX";
  const int file = mkstemp(caught);
  ASSERT_GE(file, 0);
  unlink(caught);
  const int saved_out = dup(1), saved_err = dup(2);
  dup2(file, 1);
  dup2(file, 2);
  const platform::TaskRef task =
      MakeTask(kShell, {"-c", "echo out; echo err >&2; exit 0"});
  const bool launched = platform::LaunchAndReturnError(task);
  const bool stopped = launched && AwaitStop(task);
  dup2(saved_out, 1);
  dup2(saved_err, 2);
  close(saved_out);
  close(saved_err);
  ASSERT_TRUE(stopped);
  EXPECT_EQ(platform::TerminationStatus(task), 0);  // It wrote and ran on.
  EXPECT_EQ(lseek(file, 0, SEEK_END), 0);
  close(file);
}

}  // namespace
}  // namespace contract
