// A stand-in for the Tesvar app in tests: a real process that the simulated
// Mac finds through its executable in a bundle. How it answers a quit request
// is chosen by its first argument:
//   quit (also with no argument)  exits at once on SIGTERM;
//   slow=SECONDS                  exits that long after SIGTERM;
//   ignore                        ignores SIGTERM;
//   exit=SECONDS                  exits by itself that long after starting;
//   hold=NAME                     exits on SIGTERM once the file NAME exists
//                                 under TESVAR_SIM_ROOT;
//   main-ends                     exits at once on SIGTERM, from a second
//                                 thread: its main thread has ended (with
//                                 pthread_exit), which leaves no readable
//                                 /proc/PID/exe;
//   undumpable                    exits at once on SIGTERM, having made
//                                 itself non-dumpable, so that an ordinary
//                                 user cannot read its /proc/PID/exe.
// A second argument names a descriptor that gets one byte once the mode is
// in place (for main-ends, once the main thread has ended); it is given by a
// test that started this process, which this process then does not outlive.
// Whatever the mode, it ends by itself after two minutes, so that a failed test
// never leaves it behind for long. Started with TESVAR_SIM_ROOT set (as the
// tool's "open app" does) and no arguments, it appends its process id to
// launched.log there once its SIGTERM handler is in place. With
// TESVAR_SIM_ROOT set it also appends "term PID" to app.log there when the
// quit request arrives and "exit PID" when it exits, and "PID NANOSECONDS"
// (on the steady clock) to exited.log as it exits. Started
// with no arguments (as opening the app starts it) from a bundle B.app beside
// which a file B.app.stand-in stands, it takes its mode from that file
// ("refuse-quit": ignores SIGTERM, as a Tesvar with unsaved text declines to
// quit; anything else: quits), and makes a file B.app.ready there once its
// handler is in place.

#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

volatile sig_atomic_t quit_requested = 0;

void OnTerm(int) { quit_requested = 1; }

}  // namespace

void Log(const char* root, const std::string& file, const std::string& line) {
  if (root)
    std::ofstream(std::string(root) + "/" + file, std::ios::app)
        << line << "\n";
}

// The bundle B.app this program runs from, as B.app/Contents/MacOS/NAME;
// empty when it does not.
std::string OwnBundle() {
  char executable[4096];
  const ssize_t n = readlink("/proc/self/exe", executable, sizeof executable);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof executable) return "";
  std::string bundle(executable, static_cast<std::size_t>(n));
  for (int up = 0; up < 3; ++up) {
    const std::size_t slash = bundle.rfind('/');
    if (slash == std::string::npos) return "";
    bundle.resize(slash);
  }
  return bundle;
}

// True once the main thread has ended: the process's own entry in /proc
// (the main thread's) then shows it as a zombie while this one runs on.
bool MainThreadEnded() {
  std::ifstream in("/proc/self/stat");
  const std::string stat((std::istreambuf_iterator<char>(in)),
                         std::istreambuf_iterator<char>());
  const std::size_t paren = stat.rfind(')');
  return paren != std::string::npos && stat.compare(paren, 3, ") Z") == 0;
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

// Waits for the quit request (or the time to give up) and answers it as
// |mode| says, then exits the process.
[[noreturn]] void Serve(const std::string& mode, const char* root) {
  const std::string pid = std::to_string(getpid());
  double delay = 0.0;
  if (mode.rfind("slow=", 0) == 0) delay = std::atof(mode.c_str() + 5);

  using Clock = std::chrono::steady_clock;
  auto give_up = Clock::now() + std::chrono::minutes(2);
  if (mode.rfind("exit=", 0) == 0) {
    give_up = Clock::now() +
              std::chrono::duration_cast<Clock::duration>(
                  std::chrono::duration<double>(std::atof(mode.c_str() + 5)));
  }
  while (!quit_requested && Clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (quit_requested) {
    Log(root, "app.log", "term " + pid);
    if (delay > 0)
      std::this_thread::sleep_for(std::chrono::duration<double>(delay));
    if (mode.rfind("hold=", 0) == 0 && root) {
      const std::string release = std::string(root) + "/" + mode.substr(5);
      while (access(release.c_str(), F_OK) != 0 && Clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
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

int main(int argc, char* argv[]) {
  std::string told;  // What the file beside the bundle says, if there is one.
  const std::string bundle = argc == 1 ? OwnBundle() : "";
  const bool is_told = !bundle.empty() &&
                       std::getline(std::ifstream(bundle + ".stand-in"), told);
  const std::string mode =
      argc > 1 ? argv[1] : (told == "refuse-quit" ? "ignore" : "quit");
  const char* root = std::getenv("TESVAR_SIM_ROOT");
  if (mode == "undumpable") prctl(PR_SET_DUMPABLE, 0);
  if (mode == "ignore") {
    signal(SIGTERM, SIG_IGN);
  } else {
    struct sigaction action {};
    action.sa_handler = OnTerm;
    sigaction(SIGTERM, &action, nullptr);
  }
  // Once it is listed there, a quit request is answered as its mode says.
  if (argc == 1) Log(root, "launched.log", std::to_string(getpid()));
  // Whoever opened it learns that a quit request now meets the handler.
  if (is_told) std::ofstream(bundle + ".ready");
  // A test that started this process learns that the handler is in place,
  // and takes this process with it should it end without stopping it.
  const int ready = argc > 2 ? std::atoi(argv[2]) : -1;
  if (mode == "main-ends") {
    std::thread([mode, root, ready] {
      const auto give_up =
          std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!MainThreadEnded() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (!SignalReady(ready)) _exit(0);
      Serve(mode, root);
    }).detach();
    pthread_exit(nullptr);
  }
  if (!SignalReady(ready)) return 0;
  Serve(mode, root);
}
