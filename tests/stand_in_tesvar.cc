// A stand-in for the Tesvar app in tests: a real process that the simulated
// Mac finds through its executable in a bundle. How it answers a quit request
// is chosen by its first argument:
//   quit (also with no argument)  exits at once on SIGTERM;
//   slow=SECONDS                  exits that long after SIGTERM;
//   ignore                        ignores SIGTERM;
//   exit=SECONDS                  exits by itself that long after starting.
// A second argument names a descriptor that gets one byte once the mode is
// in place. Whatever the mode, it ends by itself after two minutes, so that a
// failed test never leaves it behind for long. Started with TESVAR_SIM_ROOT set
// (as the tool's "open app" does) and no arguments, it appends its process id
// to launched.log there. With TESVAR_SIM_ROOT set it also appends "term PID" to
// app.log there when the quit request arrives and "exit PID" when it exits.

#include <signal.h>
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
  if (argc == 1) Log(root, "launched.log", pid);
  if (mode == "ignore") {
    signal(SIGTERM, SIG_IGN);
  } else {
    struct sigaction action {};
    action.sa_handler = OnTerm;
    sigaction(SIGTERM, &action, nullptr);
  }
  // A test that started this process learns that the handler is in place.
  if (argc > 2) {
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
  }
  Log(root, "app.log", "exit " + pid);
  return 0;
}
