#include "sim_mac.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/sim/clock.h"
#include "platform/sim/process.h"
#include "platform/sim/session.h"

namespace testing_sim {
namespace fs = std::filesystem;

std::string RepairBundle() {
  return std::string(TESVAR_BUILD_DIR) + "/Tesvar Permission Repair.app";
}

std::string UninstallerBundle() {
  return std::string(TESVAR_BUILD_DIR) + "/Tesvar Uninstaller.app";
}

std::string ExecutableOf(const std::string& bundle) {
  return bundle + "/Contents/MacOS/" + TESVAR_EXECUTABLE_NAME;
}

std::string StandInProgram() { return TESVAR_STAND_IN; }

std::string WaitCommand(double seconds, int status) {
  return std::string("'") + TESVAR_SIM_SLEEP + "' " + std::to_string(seconds) +
         " " + std::to_string(status);
}

Json EventAt(const std::vector<Json>& events, std::ptrdiff_t index) {
  const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(events.size());
  const std::ptrdiff_t at = index < 0 ? count + index : index;
  if (at >= 0 && at < count) return events[static_cast<std::size_t>(at)];
  std::string kinds;
  for (const Json& event : events) {
    kinds += ' ';
    kinds += event.value("event", "?");
  }
  ADD_FAILURE() << "no event at " << index << " among " << count << ":"
                << kinds;
  return Json();
}

std::vector<Json> ToolRun::Of(const std::string& kind) const {
  std::vector<Json> found;
  for (const Json& event : events)
    if (event.value("event", "") == kind) found.push_back(event);
  return found;
}

std::vector<std::string> ToolRun::AlertTitles() const {
  std::vector<std::string> titles;
  for (const Json& alert : Of("alert")) titles.push_back(alert["title"]);
  return titles;
}

std::string ToolRun::LastAlertTitle() const {
  const std::vector<std::string> titles = AlertTitles();
  return titles.empty() ? "" : titles.back();
}

std::vector<std::string> ToolRun::Kinds() const {
  std::vector<std::string> kinds;
  for (const Json& event : events) kinds.push_back(event.value("event", ""));
  return kinds;
}

Json ExpectedPlan() {
  return {
      {"bundle_id", "com.dorvane.tesvar"},
      {"app_path", "/Applications/Tesvar.app"},
      {"services", {"Accessibility", "ListenEvent"}},
      {"preserves_account_data", true},
      {"requires_user_confirmation", true},
      {"grants_permissions", false},
  };
}

std::string InfoPlist(const std::string& identifier) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n<dict>\n"
         "\t<key>CFBundleIdentifier</key>\n\t<string>" +
         identifier +
         "</string>\n"
         "\t<key>CFBundleExecutable</key>\n\t<string>Tesvar</string>\n"
         "</dict>\n</plist>\n";
}

std::string MakeTempDir(const std::string& prefix) {
  const char* tmp = getenv("TMPDIR");
  std::string pattern =
      std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return fs::canonical(pattern).string();
}

namespace {

// Stops what has checked in with the simulated Mac at |root|: by a process
// descriptor opened while its check-in shows that it still runs, so that no
// other process that took its id since is signalled.
void StopCheckedInApps(const std::string& root) {
  const auto apps = sim::CheckedInAt(root);
  if (!apps) return;
  for (const sim::CheckedIn& app : *apps) {
    const int pidfd = sim::OpenPidfd(app.pid);
    if (pidfd >= 0 && sim::StillCheckedIn(app.entry, app.pid))
      syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
    if (pidfd >= 0) close(pidfd);
    close(app.entry);
  }
}

}  // namespace

SimMac::SimMac() : root_(MakeTempDir("tesvar-sim")) {
  AdoptOrphans();
  // The layout that the try-out makes too.
  Launch layout;
  layout.argv = {std::string(TESVAR_SOURCE_DIR) + "/scripts/make-sim-mac.sh",
                 root_};
  layout.err = kShared;  // What goes wrong shows in the test's output.
  const pid_t pid = Start(std::move(layout));
  if (pid < 0 || Reap(pid) != 0)
    throw std::runtime_error("cannot lay out a simulated Mac");
}

SimMac::~SimMac() {
  // The stand-ins this SimMac started, while they are its children and so
  // keep their process ids.
  for (pid_t pid : apps_) {
    if (!Reaped(pid)) {
      kill(pid, SIGKILL);
      Reap(pid);
    }
    StopKeeping(pid);
  }
  // Then what runs on this simulated Mac, and whatever the tool left (an
  // app it opened, a reset tool and its children): stopped and reaped
  // before the folder goes, so that nothing writes into the folder as it
  // is removed and nothing outlives the test.
  StopCheckedInApps(root_);
  StopDescendants();
  std::error_code error;
  for (int attempt = 0; attempt < 10; ++attempt) {
    fs::remove_all(root_, error);
    if (!error) break;
    StopDescendants();
  }
  if (in_process_) {
    unsetenv("TESVAR_SIM_ROOT");
    unsetenv("TESVAR_SIM_ANSWERS");
    unsetenv("TESVAR_SIM_EVENTS");
    unsetenv("TESVAR_SIM_CLOCK");
    setenv("HOME", saved_home_.c_str(), 1);
    sim::ResetSessionForTesting();
    sim::ForgetClockFactor();
  }
}

void SimMac::CompressClock(long factor) {
  clock_factor_ = factor;
  if (!in_process_) return;
  setenv("TESVAR_SIM_CLOCK", std::to_string(clock_factor_).c_str(), 1);
  sim::ForgetClockFactor();
}

double SimMac::ToolSeconds(std::chrono::steady_clock::duration span) const {
  return sim::MacSeconds(span, clock_factor_);
}

std::vector<std::string> SimMac::OwnEnvironment() const {
  std::vector<std::string> own = {"TESVAR_SIM_ROOT=" + root_};
  if (clock_factor_ != 1)
    own.push_back("TESVAR_SIM_CLOCK=" + std::to_string(clock_factor_));
  return own;
}

std::string SimMac::Host(const std::string& mac_path) const {
  return root_ + mac_path;
}

void SimMac::WriteFile(const std::string& mac_path, const std::string& contents,
                       int mode) const {
  fs::create_directories(fs::path(Host(mac_path)).parent_path());
  std::ofstream(Host(mac_path), std::ios::binary | std::ios::trunc) << contents;
  chmod(Host(mac_path).c_str(), static_cast<mode_t>(mode));
}

std::string SimMac::ReadFile(const std::string& mac_path) const {
  std::ifstream in(Host(mac_path), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)),
                     std::istreambuf_iterator<char>());
}

bool SimMac::Exists(const std::string& mac_path) const {
  struct stat st;
  return lstat(Host(mac_path).c_str(), &st) == 0;
}

void SimMac::MakeDirectory(const std::string& mac_path) const {
  fs::create_directories(Host(mac_path));
}

void SimMac::Link(const std::string& target,
                  const std::string& mac_link) const {
  fs::create_directories(fs::path(Host(mac_link)).parent_path());
  fs::create_symlink(target, Host(mac_link));
}

void SimMac::InstallBundle(const std::string& mac_path,
                           const std::string& info_plist) const {
  WriteFile(mac_path + "/Contents/Info.plist", info_plist);
  MakeDirectory(mac_path + "/Contents/MacOS");
  fs::copy_file(TESVAR_STAND_IN, Host(mac_path + "/Contents/MacOS/Tesvar"),
                fs::copy_options::overwrite_existing);
}

void SimMac::InstallTesvar(const std::string& mac_path,
                           const std::string& identifier) const {
  InstallBundle(mac_path, InfoPlist(identifier));
}

void SimMac::WriteResetTool(const std::string& body) const {
  WriteFile(
      "/usr/bin/tccutil",
      "#!/bin/sh\necho \"$@\" >> '" + root_ + "/tccutil.calls'\n" + body + "\n",
      0755);
}

std::vector<std::string> SimMac::ResetToolCalls() const {
  std::vector<std::string> calls;
  std::ifstream in(root_ + "/tccutil.calls");
  for (std::string line; std::getline(in, line);) calls.push_back(line);
  return calls;
}

pid_t SimMac::StartApp(const std::string& mac_bundle, const std::string& mode) {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // The app must not hold the test's output open (its standard descriptors
  // are /dev/null): CTest waits for that to close, so an app left behind by
  // a crashed test would hold up the run.
  Launch app;
  app.argv = {Host(mac_bundle + "/Contents/MacOS/Tesvar"), mode, "3"};
  app.env = EnvironmentWith(OwnEnvironment());
  app.passed = ready[1];
  const pid_t pid = Start(std::move(app));
  close(ready[1]);
  if (pid < 0) {
    close(ready[0]);
    throw std::runtime_error("cannot start the stand-in app");
  }
  char byte;
  while (read(ready[0], &byte, 1) < 0 && errno == EINTR) {
  }
  close(ready[0]);
  apps_.push_back(pid);
  KeepRunning(pid);
  return pid;
}

bool SimMac::IsAlive(pid_t pid) {
  int status;
  const pid_t done = waitpid(pid, &status, WNOHANG);
  if (done == pid) return false;
  if (done == 0) return true;
  return kill(pid, 0) == 0;  // Not our child.
}

bool SimMac::Ends(pid_t pid) {
  return WaitUntil([pid] { return !IsAlive(pid); }, 5);
}

void SimMac::SetAnswers(const std::vector<std::string>& lines) const {
  std::ofstream out(AnswersPath(), std::ios::trunc);
  for (const std::string& line : lines) out << line << "\n";
}

namespace {

std::vector<Json> ReadEvents(const std::string& path) {
  std::vector<Json> events;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    events.push_back(Json::parse(line));
  return events;
}

// Reads both pipes to their end without letting either fill up. False when
// |deadline| came first.
bool Drain(int out, int err, std::string* out_text, std::string* err_text,
           std::chrono::steady_clock::time_point deadline) {
  pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  std::string* texts[2] = {out_text, err_text};
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    const int n = poll(fds, 2, static_cast<int>(left.count()));
    if (n < 0) {
      if (errno == EINTR) continue;
      return true;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        texts[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open;
      }
    }
  }
  return true;
}

}  // namespace

ToolRun SimMac::Run(const std::string& executable,
                    const std::vector<std::string>& args,
                    const std::vector<std::string>& env_overrides,
                    double timeout) const {
  return RunVia({}, executable, args, env_overrides, timeout);
}

namespace {

// The user that an ordinary user's run is made as, by root: nobody.
std::vector<std::string> AsNobody() {
  const passwd* nobody = getpwnam("nobody");
  const uid_t uid = nobody ? nobody->pw_uid : 65534;
  const gid_t gid = nobody ? nobody->pw_gid : 65534;
  return {TESVAR_AS_USER, std::to_string(uid), std::to_string(gid)};
}

}  // namespace

bool SimMac::OrdinaryUserReaches(const std::string& executable) const {
  if (geteuid() != 0) return true;
  chmod(root_.c_str(), 0755);
  std::vector<std::string> args = AsNobody();
  args.insert(args.end(), {"/bin/sh", "-c", "test -x \"$1\" && test -x \"$2\"",
                           "sh", executable, root_});
  Launch look;
  look.argv = std::move(args);
  look.err = kShared;
  const pid_t pid = Start(look);
  if (pid < 0) {
    ADD_FAILURE() << "cannot start " << look.argv[0];
    return false;
  }
  const int status = Reap(pid);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string SimMac::CopyForOrdinaryUser(const std::string& bundle) const {
  const fs::path copy = Host("/Users/Shared") / fs::path(bundle).filename();
  fs::create_directories(copy.parent_path());
  fs::copy(bundle, copy, fs::copy_options::recursive);
  return ExecutableOf(copy.string());
}

ToolRun SimMac::RunAsOrdinaryUser(const std::string& executable) const {
  if (geteuid() != 0) return Run(executable);
  // The user may look into the simulated Mac and write the event log, and
  // nothing more: every file stays root's, and none is changed by path
  // after the user could have swapped it.
  chmod(root_.c_str(), 0755);
  return RunVia(AsNobody(), executable, {}, {}, 60.0);
}

ToolRun SimMac::RunVia(const std::vector<std::string>& launcher,
                       const std::string& executable,
                       const std::vector<std::string>& args,
                       const std::vector<std::string>& env_overrides,
                       double timeout) const {
  unlink(EventsPath().c_str());
  if (!launcher.empty()) {
    // Made for the other user to append to, by descriptor.
    const int log = open(EventsPath().c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool made = log >= 0 && fchmod(log, 0666) == 0;
    if (log >= 0) close(log);
    if (!made) throw std::runtime_error("cannot make the event log");
  }
  std::vector<std::string> own = OwnEnvironment();
  own.insert(own.end(), {"TESVAR_SIM_ANSWERS=" + AnswersPath(),
                         "TESVAR_SIM_EVENTS=" + EventsPath(),
                         std::string("HOME=") + kHome});
  own.insert(own.end(), env_overrides.begin(), env_overrides.end());
  Launch launch;
  launch.argv = launcher;
  launch.env = EnvironmentWith(own);
  launch.argv.push_back(executable);
  launch.argv.insert(launch.argv.end(), args.begin(), args.end());

  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  launch.out = out[1];
  launch.err = err[1];
  ToolRun run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = Start(std::move(launch));
  close(out[1]);
  close(err[1]);
  if (pid < 0) throw std::runtime_error("cannot start " + executable);
  const auto deadline =
      start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                  std::chrono::duration<double>(timeout));
  if (!Drain(out[0], err[0], &run.out, &run.err, deadline)) {
    kill(pid, SIGKILL);
    ADD_FAILURE() << executable << " did not finish within " << timeout
                  << " s and was killed";
  }
  close(out[0]);
  close(err[0]);
  rusage usage{};
  const int status = Reap(pid, &usage);
  run.max_rss_kib = usage.ru_maxrss;
  const auto took = std::chrono::steady_clock::now() - start;
  run.host_seconds = std::chrono::duration<double>(took).count();
  run.seconds = ToolSeconds(took);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.events = ReadEvents(EventsPath());
  // Whatever happens, the tool exits 0 and says nothing on standard error (a
  // sanitizer's report would land there).
  if (run.status != 0 || !run.err.empty()) {
    ADD_FAILURE() << executable << " exited with " << run.status << ":\n"
                  << run.err;
  }
  return run;
}

void SimMac::UseInThisProcess() const {
  if (!in_process_) {
    const char* home = getenv("HOME");
    saved_home_ = home ? home : "";
    in_process_ = true;
  }
  unlink(EventsPath().c_str());
  setenv("TESVAR_SIM_ROOT", root_.c_str(), 1);
  setenv("TESVAR_SIM_ANSWERS", AnswersPath().c_str(), 1);
  setenv("TESVAR_SIM_EVENTS", EventsPath().c_str(), 1);
  setenv("TESVAR_SIM_CLOCK", std::to_string(clock_factor_).c_str(), 1);
  setenv("HOME", kHome, 1);
  sim::ResetSessionForTesting();
  sim::ForgetClockFactor();
}

std::vector<Json> SimMac::Events() const { return ReadEvents(EventsPath()); }

}  // namespace testing_sim
