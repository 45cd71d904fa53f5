// A pseudo-terminal for tests: stands in for the terminal of a person
// trying the tool, with a width of its own, keys typed on it and what was
// drawn on it.
#ifndef TESVAR_TESTS_PTY_H_
#define TESVAR_TESTS_PTY_H_

#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_sim {

class Pty {
 public:
  // A terminal |columns| wide. Fails the test when none can be made.
  explicit Pty(int columns = 80);
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  // The terminal's end that a program draws on and reads keys from.
  int terminal() const { return terminal_; }
  // The session's leader, which stands for a terminal window's shell and
  // stays until this Pty goes.
  pid_t leader() const { return leader_; }

  // Starts |argv| in a session of its own with this as its controlling
  // terminal (its /dev/tty), standard input and standard error on it, and
  // standard output on it too, or into |out| when given (then read by
  // Finish), in the environment that EnvironmentWith(|env|) gives.
  void Start(const std::vector<std::string>& argv,
             const std::vector<std::string>& env = {},
             std::string* out = nullptr);

  // Reads what is drawn until the screen, after what earlier waits took,
  // holds |text|. False when |seconds| passed first.
  bool WaitFor(const std::string& text, double seconds = 30);
  // Types |keys| as a person would.
  void Type(const std::string& keys) const;
  // Closes the terminal as a person closes its window: the terminal hangs
  // up, and the session's leader, as a shell does, passes the hang-up on to
  // the program's process group. Nothing is drawn or typed after it.
  void Hangup();
  // Waits for the program to end, reading what it draws meanwhile, and
  // gives its exit status (128 + the signal when killed). A program still
  // running after |seconds| is killed and fails the test.
  int Finish(double seconds = 30);

  // Everything drawn so far, without the terminal's carriage returns.
  std::string Screen();

 private:
  bool ReadSome(int timeout_ms);

  int controller_ = -1;
  int terminal_ = -1;
  pid_t leader_ = -1;
  int status_ = -1;  // The leader writes the program's wait status here.
  int hold_ = -1;    // The leader stays until this closes.
  int out_ = -1;
  std::string* out_text_ = nullptr;
  std::string screen_;
  std::size_t seen_ = 0;
};

// The settings of the terminal |tty|, as tcgetattr gives them, as text, so
// that a test can compare them before and after.
std::string TerminalModes(int tty);

}  // namespace testing_sim

#endif  // TESVAR_TESTS_PTY_H_
