// The processes that tests start: how they are started and reaped, waited
// on, and stopped when the test is done, so that none outlives it.
#ifndef TESVAR_TESTS_PROCESSES_H_
#define TESVAR_TESTS_PROCESSES_H_

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testing_sim {

// A standard descriptor that a started program shares with this process.
inline constexpr int kShared = -2;

// A program the tests start: its arguments, its environment (this
// process's when none is given), and its standard descriptors, each /dev/null
// (-1), this process's own (kShared) or a descriptor to put in its place.
struct Launch {
  std::vector<std::string> argv;
  std::optional<std::vector<std::string>> env;
  int in = -1, out = -1, err = -1;
  // A descriptor passed on as descriptor 3; nothing else of the test's
  // stays open, as when a shell starts a program.
  int passed = -1;
};

// Starts |launch|; its process id, or -1 when it cannot start.
pid_t Start(Launch launch);
// Waits for |pid|, a child of this process, to end; its wait status, with
// what it used in |usage| when given.
int Reap(pid_t pid, rusage* usage = nullptr);
// Reaps |pid|, a child of this process, if it has exited; true when it has,
// or when it was reaped before.
bool Reaped(pid_t pid);

// This process's environment for a program on a simulated Mac, without the
// TESVAR_SIM_ variables that would name another one, and with each entry of
// |own| ("NAME=VALUE") in place of what came before by its name.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& own);

// Tests |condition| every few milliseconds until it holds or |seconds| have
// passed; whether it held.
bool WaitUntil(const std::function<bool()>& condition, double seconds = 10);

// Makes this process the reaper of whatever it starts, so that nothing a
// test starts can slip away: a process whose parent ends becomes this
// process's child, however it was started. SimMac calls it; so may a test
// that starts processes without one.
void AdoptOrphans();
// This process's descendants that still run, zombies aside.
std::vector<pid_t> LiveDescendants();
// Kills this process's descendants and reaps them, except those kept
// running. Only ever signals its own children, whose process ids cannot
// pass to another process before it reaps them: a descendant further down
// is killed once it has been handed to this process.
void StopDescendants();
// Leaves |pid|, a child of this process, to whoever started it when
// StopDescendants runs, until StopKeeping(|pid|).
void KeepRunning(pid_t pid);
void StopKeeping(pid_t pid);

}  // namespace testing_sim

#endif  // TESVAR_TESTS_PROCESSES_H_
