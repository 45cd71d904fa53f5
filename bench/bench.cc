// Measures what the tool costs beyond the work it waits for. Prints each
// figure on standard output as soon as it is measured, and before each what
// it measures on standard error; it is not a test and fails nothing.
//
//   1. --plan, whole process, as a ratio to /bin/true.
//   2. The waiting itself: a scripted repair whose reset tool sleeps 0.3 s a
//      run, minus the same with a reset tool that exits at once, minus 0.6 s.
//   3. A repair with 50 other running applications checked in against none:
//      what the list of running applications costs.
//   4. Peak resident memory of a whole scripted uninstall.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "sim_mac.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using testing_sim::SimMac;

// Says on standard error what is measured next, as "N/4 what...".
void Step(int number, const char* what) {
  std::fprintf(stderr, "%d/4 %s...\n", number, what);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Starts |args| with its input and output on the null device.
pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
    pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

double TimeProcess(const std::vector<std::string>& args) {
  const auto start = Clock::now();
  const pid_t pid = Spawn(args);
  waitpid(pid, nullptr, 0);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void PlanRatio() {
  Step(1, "--plan against /bin/true, 301 runs of each");
  const std::string tool =
      testing_sim::ExecutableOf(testing_sim::UninstallerBundle());
  std::vector<double> plan, truth;
  for (int i = 0; i < 301; ++i) {
    plan.push_back(TimeProcess({tool, "--plan"}));
    truth.push_back(TimeProcess({"/bin/true"}));
  }
  const double ratio = Median(plan) / Median(truth);
  std::printf("--plan: %.2f ms, /bin/true: %.2f ms, ratio %.2f (target <= 2)\n",
              Median(plan) * 1e3, Median(truth) * 1e3, ratio);
}

double RepairSeconds(SimMac& mac) {
  mac.SetAnswers(
      {R"({"press": "Reset Tesvar permissions"})", R"({"press": "Done"})"});
  return mac.RunRepair().seconds;
}

void WaitingCost() {
  Step(2,
       "a repair whose tccutil sleeps 0.3 s a run against one that exits at "
       "once, 15 of each");
  SimMac slow, quick;
  slow.InstallTesvar();
  quick.InstallTesvar();
  slow.WriteResetTool("sleep 0.3; exit 0");
  quick.WriteResetTool("exit 0");
  std::vector<double> slow_runs, quick_runs;
  for (int i = 0; i < 15; ++i) {
    slow_runs.push_back(RepairSeconds(slow));
    quick_runs.push_back(RepairSeconds(quick));
  }
  const double cost = Median(slow_runs) - Median(quick_runs) - 0.6;
  std::printf("waiting: %.1f ms beyond the two 0.3 s runs (target <= 10)\n",
              cost * 1e3);
}

void QuitStepWithOtherApps() {
  Step(3,
       "repairs with 50 other applications checked in (10 runs) against "
       "none (10 runs)");
  SimMac mac;
  mac.InstallTesvar();
  mac.InstallTesvar("/Applications/Other.app", "com.example.other");
  mac.WriteResetTool("exit 0");
  std::vector<double> alone, crowded;
  auto measure = [&](std::vector<double>* into) {
    for (int i = 0; i < 10; ++i) into->push_back(RepairSeconds(mac));
  };
  measure(&alone);
  for (int i = 0; i < 50; ++i) mac.StartApp("/Applications/Other.app");
  measure(&crowded);
  const double cost = Median(crowded) - Median(alone);
  std::printf(
      "running applications: %.1f ms more with 50 others checked in "
      "(target <= 50)\n",
      cost * 1e3);
}

void UninstallMemory() {
  Step(4, "the peak memory of a whole scripted uninstall, 5 runs");
  std::vector<double> rss;
  for (int i = 0; i < 5; ++i) {
    SimMac mac;
    mac.InstallTesvar();
    mac.WriteResetTool("exit 0");
    mac.StartApp("/Applications/Tesvar.app");
    mac.SetAnswers({R"({"press": "Uninstall Tesvar"})",
                    R"({"press": "Uninstall Tesvar"})",
                    R"({"press": "Done"})"});
    rss.push_back(static_cast<double>(mac.RunUninstaller().max_rss_kib));
  }
  std::printf("uninstall: peak resident memory %.2f MiB (target <= 8)\n",
              Median(rss) / 1024.0);
}

}  // namespace

int main() {
  // A line as soon as it is written, into a pipe or a file too.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  PlanRatio();
  WaitingCost();
  QuitStepWithOtherApps();
  UninstallMemory();
  return 0;
}
