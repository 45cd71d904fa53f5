#include "platform/running_application.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "platform/sim/objects.h"
#include "sim_mac.h"

namespace {

using testing_sim::SimMac;
using testing_sim::WaitUntil;

constexpr char kApp[] = "/Applications/Tesvar.app";

// The instance of the stand-in with process id |pid|.
platform::RunningApplicationRef InstanceOf(pid_t pid) {
  const auto apps =
      platform::RunningApplicationsWithBundleIdentifier("com.dorvane.tesvar");
  if (apps)
    for (const auto& app : *apps)
      if (platform::BundleURL(app) && app->pid == pid) return app;
  return nullptr;
}

std::string ExecutableOf(pid_t pid) {
  char target[PATH_MAX] = {};
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : "";
}

TEST(RunningApplication,
     ProcessThatBecameAnotherProgramIsTerminatedAndLeftAlone) {
  // On a Mac an app that runs another program in its place (exec) is gone
  // from LaunchServices: a quit request must not reach the new program.
  SimMac mac;
  mac.InstallTesvar();
  mac.UseInThisProcess();
  const pid_t pid = mac.StartApp(kApp, "become=now");
  const platform::RunningApplicationRef app = InstanceOf(pid);
  ASSERT_NE(app, nullptr);
  EXPECT_FALSE(platform::IsTerminated(app));
  mac.WriteFile("/now", "");
  ASSERT_TRUE(WaitUntil([&app] { return platform::IsTerminated(app); }));
  EXPECT_TRUE(ExecutableOf(pid).ends_with("/sleep")) << ExecutableOf(pid);
  platform::Terminate(app);
  // What must not happen can only be given the time to happen.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(SimMac::IsAlive(pid));
  EXPECT_EQ(InstanceOf(pid), nullptr);
}

TEST(RunningApplication, AppWhoseChildOutlivesItIsGoneWithItsProcess) {
  // On a Mac an app runs as long as its process: a child it made, which
  // goes on with everything it inherited, is not the app. Nothing is asked
  // of the child, and the app is not found running.
  SimMac mac;
  mac.InstallTesvar();
  mac.UseInThisProcess();
  const pid_t pid = mac.StartApp(kApp, "fork");
  const platform::RunningApplicationRef app = InstanceOf(pid);
  ASSERT_NE(app, nullptr);
  pid_t child = 0;
  ASSERT_TRUE(WaitUntil([&mac, &child] {
    return static_cast<bool>(std::istringstream(mac.ReadFile("/child.log")) >>
                             child);
  }));
  ASSERT_GT(child, 0);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  EXPECT_TRUE(platform::IsTerminated(app));
  EXPECT_EQ(InstanceOf(pid), nullptr);
  platform::Terminate(app);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(SimMac::IsAlive(child));
  EXPECT_EQ(mac.ReadFile("/app.log").find("term"), std::string::npos)
      << mac.ReadFile("/app.log");
  // Adopted by this process as its parent ended, it is this test's to end.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

TEST(RunningApplication, AppThatHasEndedIsTerminatedAndStaysSo) {
  SimMac mac;
  mac.InstallTesvar();
  mac.UseInThisProcess();
  const pid_t pid = mac.StartApp(kApp);
  const platform::RunningApplicationRef app = InstanceOf(pid);
  ASSERT_NE(app, nullptr);
  EXPECT_FALSE(platform::IsTerminated(app));
  // It dies and is reaped, so its id is free for another process.
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  EXPECT_TRUE(platform::IsTerminated(app));
  platform::Terminate(app);  // Reaches nobody, whoever has the id now.
  EXPECT_TRUE(platform::IsTerminated(app));
}

// Makes pidfd_send_signal fail with ENOSYS in this process from now on, as
// a kernel without it, or a filter that refuses it, does. False when the
// filter cannot be set. (The call's number is this build's own.)
bool RefusePidfdSendSignal() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pidfd_send_signal, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program = {static_cast<unsigned short>(std::size(filter)), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

TEST(RunningApplication, QuitRequestGoesByIdWhereAPidfdCannotSignal) {
  SimMac mac;
  mac.InstallTesvar();
  mac.UseInThisProcess();
  const pid_t pid = mac.StartApp(kApp);
  // In a child of this test, so that the filter stays there: it finds the
  // app through a descriptor that the kernel then will not signal through.
  const pid_t asker = fork();
  if (asker == 0) {
    if (!RefusePidfdSendSignal()) _exit(2);
    const platform::RunningApplicationRef app = InstanceOf(pid);
    if (!app || app->pidfd < 0) _exit(3);
    platform::Terminate(app);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(asker, &status, 0), asker);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 2) << "no seccomp filter here";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(WaitUntil([&mac, pid] {
    return mac.ReadFile("/app.log").find("term " + std::to_string(pid)) !=
           std::string::npos;
  })) << mac.ReadFile("/app.log");
  // The event says what was sent.
  const std::vector<testing_sim::Json> events = mac.Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["event"], "app-terminate");
  EXPECT_EQ(events[0]["sent"], true);
}

TEST(RunningApplication, QuitRequestToAnAppThatHasEndedSaysNoneWasSent) {
  SimMac mac;
  mac.InstallTesvar();
  mac.UseInThisProcess();
  const pid_t pid = mac.StartApp(kApp);
  const platform::RunningApplicationRef app = InstanceOf(pid);
  ASSERT_NE(app, nullptr);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  platform::Terminate(app);
  const std::vector<testing_sim::Json> events = mac.Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["sent"], false);
}

}  // namespace

namespace {

// The check-in entry of the process |pid| on |mac|, as a Mac path.
std::string EntryOf(pid_t pid) {
  return "/private/var/run/running-applications/" + std::to_string(pid);
}

}  // namespace

TEST(RunningApplication, EntryThatCannotBeReadThroughGivesNoList) {
  // Tesvar runs and holds its entry; what stands under its process id can
  // no longer be read. That is no proof that it has gone: the platform
  // cannot tell what runs.
  struct Case {
    const char* name;
    void (*spoil)(const SimMac&, pid_t);
  } cases[] = {
      {"entry renamed, a link left under its id",
       [](const SimMac& mac, pid_t pid) {
         const std::string entry = mac.Host(EntryOf(pid));
         ASSERT_EQ(rename(entry.c_str(), (entry + "-moved").c_str()), 0);
         ASSERT_EQ(
             symlink((std::to_string(pid) + "-moved").c_str(), entry.c_str()),
             0);
       }},
      {"entry garbled in place, its lock kept",
       [](const SimMac& mac, pid_t pid) {
         const std::string entry = mac.Host(EntryOf(pid));
         ASSERT_EQ(truncate(entry.c_str(), 3), 0);
       }},
      {"entry unreadable (mode 000)",
       [](const SimMac& mac, pid_t pid) {
         ASSERT_EQ(chmod(mac.Host(EntryOf(pid)).c_str(), 0), 0);
       }},
  };
  for (const Case& c : cases) {
    if (geteuid() == 0 && std::string(c.name).find("000") != std::string::npos)
      continue;  // Root reads it anyway; the other cases stand for it.
    SimMac mac;
    mac.InstallTesvar();
    mac.UseInThisProcess();
    const pid_t pid = mac.StartApp(kApp);
    ASSERT_NE(InstanceOf(pid), nullptr) << c.name;
    c.spoil(mac, pid);
    EXPECT_FALSE(
        platform::RunningApplicationsWithBundleIdentifier("com.dorvane.tesvar"))
        << c.name;
  }
}

TEST(RunningApplication, OnlyTheIdentifierAskedForIsListed) {
  SimMac mac;
  mac.InstallTesvar();
  mac.InstallTesvar("/Applications/Other.app", "com.example.other");
  mac.UseInThisProcess();
  const pid_t tesvar = mac.StartApp(kApp);
  const pid_t other = mac.StartApp("/Applications/Other.app");
  const auto apps =
      platform::RunningApplicationsWithBundleIdentifier("com.example.other");
  ASSERT_TRUE(apps);
  ASSERT_EQ(apps->size(), 1u);
  EXPECT_EQ(apps->front()->pid, other);
  EXPECT_NE(InstanceOf(tesvar), nullptr);
}
