// A stand-in for the Tesvar app in tests: a real process that checks in with
// its simulated Mac (TESVAR_SIM_ROOT) as it starts, as an app does when it
// makes its application object, from the bundle it was started from. How it
// answers a quit request is chosen by its first argument:
//   quit (also with no argument)  exits at once on SIGTERM;
//   slow=SECONDS                  exits that long after SIGTERM;
//   ignore                        ignores SIGTERM;
//   exit=SECONDS                  exits by itself that long after starting;
//   hold=NAME                     exits on SIGTERM once the file NAME exists
//                                 under TESVAR_SIM_ROOT;
//   become=NAME                   runs /bin/sleep in its place (exec) once the
//                                 file NAME exists under TESVAR_SIM_ROOT,
//                                 and so is Tesvar no longer;
//   fork                          makes a child (fork, no exec) that goes on
//                                 after this process ends, with all it
//                                 inherited, and logs its process id to
//                                 child.log; each quits on SIGTERM, and the
//                                 child by itself after 20 seconds;
//   respawn                       on SIGTERM, starts a new instance of itself
//                                 from the same path (with no argument),
//                                 waits until that one has checked in, and
//                                 exits: as a launch agent that keeps Tesvar
//                                 alive would.
// A second argument names a descriptor that gets one byte once the mode is
// in place; it is given by a test that started this process, which this
// process then does not outlive (the child of "fork" ends by its own
// deadline). SECONDS, and the child's 20 seconds, are of the simulated
// Mac's clock (TESVAR_SIM_CLOCK), the one the tool waits in, so that an app
// that quits 8 s after the request does so 8 s into the tool's wait however
// fast that clock runs. Whatever the mode, it ends by itself after two
// minutes of real time, so that a failed test never leaves it behind for
// long. With
// TESVAR_SIM_ROOT set it appends "term PID" to app.log there when the quit
// request arrives and "exit PID" when it exits, and "PID NANOSECONDS" (on
// the steady clock) to exited.log as it exits; started with no arguments
// (as opening the app starts it) it appends its process id to launched.log
// there once it answers a quit request. Started with no arguments from a
// bundle B.app beside which a file B.app.stand-in stands, it takes its mode
// from that file ("refuse-quit": declines every SIGTERM, as a Tesvar with
// unsaved text declines to quit, and appends a line to B.app.declined for
// each; anything else: quits), waits while a file B.app.hold stands there
// before it checks in, writes to B.app.identifier there its own bundle's
// identifier as the platform seam reads it (MainBundle, BundleIdentifier),
// or "(none)", and makes a file B.app.ready there once its handler is in
// place.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "platform/bundle.h"
#include "platform/sim/clock.h"
#include "platform/sim/io.h"
#include "platform/sim/plist.h"
#include "platform/sim/process.h"
#include "platform/sim/session.h"

extern char** environ;

namespace {

volatile sig_atomic_t quit_requested = 0;

void OnTerm(int) { quit_requested = 1; }

volatile sig_atomic_t quit_requests_declined = 0;

void OnTermDecline(int) { quit_requests_declined = quit_requests_declined + 1; }

// Declines every quit request, counting each in |bundle|.declined, until it
// gives up after two minutes.
[[noreturn]] void DeclineQuitRequests(const std::string& bundle) {
  using Clock = std::chrono::steady_clock;
  const auto give_up = Clock::now() + std::chrono::minutes(2);
  sig_atomic_t counted = 0;
  while (Clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (; counted < quit_requests_declined; ++counted)
      std::ofstream(bundle + ".declined", std::ios::app) << "declined\n";
  }
  _exit(0);
}

// Holds off, up to |seconds|, while the file |hold| exists.
void WaitWhileHeld(const std::string& hold, double seconds) {
  const auto give_up = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::duration<double>(seconds));
  while (access(hold.c_str(), F_OK) == 0 &&
         std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void Log(const char* root, const std::string& file, const std::string& line) {
  if (root)
    std::ofstream(std::string(root) + "/" + file, std::ios::app)
        << line << "\n";
}

// Checks this process in with its simulated Mac as an app of the bundle at
// |bundle| (a host path), as src/platform/sim/README.md ("Running
// applications") says a program does: until it ends or runs another
// program. False when it cannot.
bool CheckIn(const std::string& bundle) {
  // Made when missing, in /private/var, which the host's "/" has not.
  const std::string folder = sim::CheckInFolder(sim::CurrentSettings().root);
  mkdir(folder.substr(0, folder.rfind('/')).c_str(), 0755);
  mkdir(folder.c_str(), 0755);
  const std::optional<std::string> identifier = sim::InfoPlistStringAt(
      AT_FDCWD, bundle + "/Contents/Info.plist", "CFBundleIdentifier");
  const std::string text =
      nlohmann::json{
          {"bundle", sim::MacPath(bundle)},
          {"identifier", identifier.value_or("")},
          {"since", std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count()}}
          .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  const std::string pid = std::to_string(getpid()), draft = folder + "/." + pid;
  const int fd =
      open(draft.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // Locked before it can be seen, and for as long as this program runs. A
  // record lock, not flock(2): it belongs to this process alone (a child
  // made by fork does not inherit it), and the kernel lets it go when this
  // process ends or closes a descriptor of the file, as exec does with this
  // close-on-exec one, which therefore stays open.
  struct flock whole {};
  whole.l_type = F_WRLCK;
  if (identifier && fd >= 0 && fcntl(fd, F_SETLK, &whole) == 0 &&
      write(fd, text.data(), text.size()) == ssize_t(text.size()) &&
      rename(draft.c_str(), (folder + "/" + pid).c_str()) == 0)
    return true;
  unlink(draft.c_str());
  if (fd >= 0) close(fd);
  return false;
}

// The path this program was started from: its first argument when that is
// absolute, as a launcher gives it, else the executable the kernel ran.
std::string StartedFrom(const char* argv0) {
  if (argv0[0] == '/') return sim::NormalizePath(argv0);
  char executable[4096];
  const ssize_t n = readlink("/proc/self/exe", executable, sizeof executable);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof executable) return "";
  return std::string(executable, static_cast<std::size_t>(n));
}

// Tells the test that started this process (|ready| is its descriptor, -1
// when none did) that the mode is in place, and ties this process's life to
// the test's.
bool SignalReady(int ready) {
  if (ready < 0) return true;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() == 1) return false;  // It has already gone.
  (void)!write(ready, "r", 1);
  close(ready);
  return true;
}

// Starts |program| again, as a keep-alive agent would, and waits until the
// new instance has checked in, and so answers a quit request.
void StartSuccessor(const std::string& program, const char* root) {
  std::string path = program;
  char* argv[] = {path.data(), nullptr};
  pid_t pid;
  if (!root ||
      posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0)
    return;
  const std::string entry =
      sim::CheckInFolder(root) + "/" + std::to_string(pid);
  const auto give_up =
      std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (access(entry.c_str(), F_OK) != 0 &&
         std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Waits for the quit request (or the time to give up) and answers it as
// |mode| says, then exits the process.
[[noreturn]] void Serve(const std::string& mode, const char* root,
                        const std::string& program) {
  const std::string pid = std::to_string(getpid());
  double delay = 0.0;
  if (mode.rfind("slow=", 0) == 0) delay = std::atof(mode.c_str() + 5);

  using Clock = std::chrono::steady_clock;
  // The app's own timing is in its simulated Mac's clock, the tool's
  // (TESVAR_SIM_CLOCK); the two minutes after which it gives up, in real
  // time.
  auto give_up = Clock::now() + std::chrono::minutes(2);
  if (mode.rfind("exit=", 0) == 0)
    give_up = sim::HostTimeIn(std::atof(mode.c_str() + 5));
  while (!quit_requested && Clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (mode.rfind("become=", 0) == 0 && root &&
        access((std::string(root) + "/" + mode.substr(7)).c_str(), F_OK) == 0)
      execl("/bin/sleep", "sleep", "120", nullptr);
  }
  if (quit_requested) {
    Log(root, "app.log", "term " + pid);
    if (delay > 0) sim::SleepFor(delay);
    if (mode.rfind("hold=", 0) == 0 && root) {
      const std::string release = std::string(root) + "/" + mode.substr(5);
      while (access(release.c_str(), F_OK) != 0 && Clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (mode == "respawn") StartSuccessor(program, root);
  }
  Log(root, "app.log", "exit " + pid);
  // When it exits, on the monotonic clock that tests measure with, so that
  // a test can time what follows the exit rather than this process's sleep.
  Log(root, "exited.log",
      pid + " " +
          std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(
                             Clock::now().time_since_epoch())
                             .count()));
  // Straight out: a sanitizer's leak check at exit would only delay it.
  _exit(0);
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::string program = StartedFrom(argv[0]);
  const std::string bundle = sim::EnclosingBundle(program);
  std::string told;  // What the file beside the bundle says, if there is one.
  const bool is_told = argc == 1 && !bundle.empty() &&
                       std::getline(std::ifstream(bundle + ".stand-in"), told);
  const std::string mode =
      argc > 1 ? argv[1] : (told == "refuse-quit" ? "decline" : "quit");
  const char* root = std::getenv("TESVAR_SIM_ROOT");
  if (mode == "ignore") {
    signal(SIGTERM, SIG_IGN);
  } else {
    struct sigaction action {};
    action.sa_handler = mode == "decline" ? OnTermDecline : OnTerm;
    sigaction(SIGTERM, &action, nullptr);
  }
  if (is_told) WaitWhileHeld(bundle + ".hold", 60);
  // Once it has checked in, it is found running; a quit request then meets
  // the answer its mode gives.
  if (!bundle.empty()) CheckIn(bundle);
  if (argc == 1) Log(root, "launched.log", std::to_string(getpid()));
  // Whoever opened it learns which identifier its own bundle gave it, and
  // that a quit request now meets the handler.
  if (is_told) {
    const std::optional<std::string> own =
        platform::BundleIdentifier(platform::MainBundle());
    std::ofstream(bundle + ".identifier") << own.value_or("(none)");
    std::ofstream(bundle + ".ready");
  }
  // A test that started this process learns that the handler is in place,
  // and takes this process with it should it end without stopping it.
  const int ready = argc > 2 ? std::atoi(argv[2]) : -1;
  if (!SignalReady(ready)) return 0;
  if (mode == "fork" && fork() == 0) {
    Log(root, "child.log", std::to_string(getpid()));
    Serve("exit=20", root, program);
  }
  if (mode == "decline") DeclineQuitRequests(bundle);
  Serve(mode, root, program);
}
