#include "pty.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "processes.h"

namespace testing_sim {
namespace {

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The program's process group, in the session's leader: a terminal's
// hang-up reaches the leader alone, and a shell passes it on to its jobs.
volatile pid_t hung_up_job = 0;
void PassHangupOn(int) {
  if (hung_up_job > 0) kill(-hung_up_job, SIGHUP);
}

}  // namespace

Pty::Pty(int columns) {
  controller_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  char name[128];
  if (controller_ < 0 || grantpt(controller_) != 0 ||
      unlockpt(controller_) != 0 ||
      ptsname_r(controller_, name, sizeof name) != 0) {
    ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
    return;
  }
  terminal_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = 30;
  if (terminal_ < 0 || ioctl(terminal_, TIOCSWINSZ, &size) != 0)
    ADD_FAILURE() << "cannot set up the pseudo-terminal";
}

Pty::~Pty() {
  // Letting go of the session's leader ends it; what is left in the
  // program's process group then gets the hang-up a closed terminal gives.
  if (hold_ >= 0) close(hold_);
  if (leader_ > 0) {
    while (waitpid(leader_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  for (int fd : {controller_, terminal_, out_, status_})
    if (fd >= 0) close(fd);
}

void Pty::Start(const std::vector<std::string>& argv_strings,
                const std::vector<std::string>& env_overrides,
                std::string* out) {
  std::vector<std::string> args = argv_strings;
  std::vector<std::string> env = EnvironmentWith(env_overrides);
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(env);
  int out_pipe[2] = {-1, -1}, status_pipe[2], hold_pipe[2], go_pipe[2];
  if ((out && pipe2(out_pipe, O_CLOEXEC) != 0) ||
      pipe2(status_pipe, O_CLOEXEC) != 0 || pipe2(hold_pipe, O_CLOEXEC) != 0 ||
      pipe2(go_pipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed";
    return;
  }
  const int tty = terminal_;
  // The session's leader stands for the shell of a terminal window: it puts
  // the program in a process group of its own in the foreground, reports
  // how it ended, and stays until this Pty goes, so that nothing the program
  // left behind gets a hang-up before the test has looked.
  leader_ = fork();
  if (leader_ == 0) {
    // Only what the leader and the program need stays open: a pipe end
    // held here by mistake would keep a reader waiting.
    const int keep[] = {tty,          out_pipe[1], status_pipe[1],
                        hold_pipe[0], go_pipe[0],  go_pipe[1]};
    for (int fd = 3; fd < 1024; ++fd) {
      bool kept = false;
      for (int mine : keep) kept = kept || fd == mine;
      if (!kept) close(fd);
    }
    setsid();
    ioctl(tty, TIOCSCTTY, 0);
    const pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      close(go_pipe[1]);
      char go;
      while (read(go_pipe[0], &go, 1) < 0 && errno == EINTR) {
      }
      dup2(tty, 0);
      dup2(out ? out_pipe[1] : tty, 1);
      dup2(tty, 2);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    if (out) close(out_pipe[1]);
    close(go_pipe[0]);
    setpgid(job, job);
    hung_up_job = job;
    signal(SIGHUP, PassHangupOn);
    tcsetpgrp(tty, job);
    (void)!write(go_pipe[1], "g", 1);
    close(go_pipe[1]);
    int status = 0;
    while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
    }
    (void)!write(status_pipe[1], &status, sizeof status);
    char byte;
    while (read(hold_pipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
    _exit(0);
  }
  for (int fd : {status_pipe[1], hold_pipe[0], go_pipe[0], go_pipe[1]})
    close(fd);
  status_ = status_pipe[0];
  hold_ = hold_pipe[1];
  if (out) {
    close(out_pipe[1]);
    out_ = out_pipe[0];
    out_text_ = out;
  }
}

bool Pty::ReadSome(int timeout_ms) {
  pollfd fds[2] = {{controller_, POLLIN, 0}, {out_, POLLIN, 0}};
  const int n = poll(fds, out_ >= 0 ? 2 : 1, timeout_ms);
  if (n <= 0) return false;
  bool got = false;
  char buffer[4096];
  if (fds[0].revents & POLLIN) {
    const ssize_t r = read(controller_, buffer, sizeof buffer);
    if (r > 0) screen_.append(buffer, static_cast<std::size_t>(r));
    got = got || r > 0;
  }
  if (out_ >= 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
    const ssize_t r = read(out_, buffer, sizeof buffer);
    if (r > 0) out_text_->append(buffer, static_cast<std::size_t>(r));
    if (r == 0) {
      close(out_);
      out_ = -1;
    }
    got = got || r > 0;
  }
  return got;
}

bool Pty::WaitFor(const std::string& text, double seconds) {
  std::size_t at = std::string::npos;
  const bool found = WaitUntil(
      [&] { return (at = Screen().find(text, seen_)) != std::string::npos; },
      seconds);
  if (found) seen_ = at + text.size();
  return found;
}

void Pty::Type(const std::string& keys) const {
  (void)!write(controller_, keys.data(), keys.size());
}

void Pty::Hangup() {
  Screen();  // What was drawn before stays on the screen.
  if (controller_ >= 0) close(controller_);
  controller_ = -1;
}

int Pty::Finish(double seconds) {
  // What the program draws meanwhile is read, so that it never waits on a
  // full terminal.
  const auto reported = [this] {
    Screen();
    pollfd report = {status_, POLLIN, 0};
    return poll(&report, 1, 0) > 0;
  };
  int status = 0;
  const bool ended =
      WaitUntil(reported, seconds) && read(status_, &status, sizeof status) ==
                                          static_cast<ssize_t>(sizeof status);
  if (!ended) {
    ADD_FAILURE() << "the program did not end within " << seconds
                  << " s; its terminal showed:\n"
                  << Screen();
    // The session's leader goes, and the terminal's hang-up ends the
    // program, so that the test fails rather than waits on.
    kill(leader_, SIGKILL);
    return -1;
  }
  while (ReadSome(50)) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string Pty::Screen() {
  while (ReadSome(0)) {
  }
  std::string text = screen_;
  std::erase(text, '\r');
  return text;
}

std::string TerminalModes(int tty) {
  termios modes{};
  EXPECT_EQ(tcgetattr(tty, &modes), 0);
  std::string text = testing::PrintToString(std::vector<unsigned>{
      modes.c_iflag, modes.c_oflag, modes.c_cflag, modes.c_lflag});
  for (cc_t c : modes.c_cc) {
    text += ' ';
    text += std::to_string(c);
  }
  return text;
}

}  // namespace testing_sim
