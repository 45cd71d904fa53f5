// A stand-in for the Tesvar app in tests: a real process that the simulated
// Mac finds through its executable in a bundle. How it answers a quit request
// is chosen by its first argument:
//   quit (also with no argument)  exits at once on SIGTERM;
//   slow=SECONDS                  exits that long after SIGTERM;
//   ignore                        ignores SIGTERM;
//   exit=SECONDS                  exits by itself that long after starting;
//   hold=NAME                     exits on SIGTERM once the file NAME exists
//                                 under TESVAR_SIM_ROOT.
// A second argument names a descriptor that gets one byte once the mode is
// in place; it is given by a test that started this process, which this
// process then does not outlive. Whatever the mode, it ends by itself after two
// minutes, so that a failed test never leaves it behind for long. Started with
// TESVAR_SIM_ROOT set (as the tool's "open app" does) and no arguments, it
// appends its process id to launched.log there once its SIGTERM handler is
// in place. With TESVAR_SIM_ROOT set it
// also appends "term PID" to app.log there when the quit request arrives and
// "exit PID" when it exits, and "PID NANOSECONDS" (on the steady clock) to
// exited.log as it exits.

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

int main(int argc, char* argv[]) {
  const std::string mode = argc > 1 ? argv[1] : "quit";
  const char* root = std::getenv("TESVAR_SIM_ROOT");
  const std::string pid = std::to_string(getpid());
  if (mode == "ignore") {
    signal(SIGTERM, SIG_IGN);
  } else {
    struct sigaction action {};
    action.sa_handler = OnTerm;
    sigaction(SIGTERM, &action, nullptr);
  }
  // Once it is listed there, a quit request is answered as its mode says.
  if (argc == 1) Log(root, "launched.log", pid);
  // A test that started this process learns that the handler is in place,
  // and takes this process with it should it end without stopping it.
  if (argc > 2) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1) return 0;  // It has already gone.
    const int ready = std::atoi(argv[2]);
    (void)!write(ready, "r", 1);
    close(ready);
  }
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
