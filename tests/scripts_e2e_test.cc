// The test command, driven as its users drive it: its leftover check called
// on its own (the script sourced), and its refusal of an argument it does
// not take; the Mac's test command as far as it runs here, printing the
// list of what a person checks; and the stand-in tccutil that the
// simulated Mac's layout installs.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sim_mac.h"

namespace testing_sim {
namespace {

namespace fs = std::filesystem;

// A process started with exactly |env| as its environment, its output on
// the null device; killed and reaped when this goes.
class Child {
 public:
  Child(std::vector<std::string> argv, std::vector<std::string> env) {
    Launch launch;
    launch.argv = std::move(argv);
    launch.env = std::move(env);
    launch.err = kShared;
    // Start returns once the program is in place, environment and
    // executable as /proc shows them.
    pid_ = Start(std::move(launch));
  }
  ~Child() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    Reap(pid_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// A folder that is removed with everything in it when this goes.
class Folder {
 public:
  explicit Folder(std::string path) : path_(std::move(path)) {}
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct Finished {
  int status = -1;
  std::string said;  // Standard output and standard error, as written.
};

// bash -c |script| with |args| as $1, $2, ..., in this process's
// environment and with no terminal.
Finished RunBash(const std::string& script,
                 const std::vector<std::string>& args) {
  Launch bash;
  bash.argv = {"/bin/bash", "-c", script, "bash"};
  bash.argv.insert(bash.argv.end(), args.begin(), args.end());
  Finished finished;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return finished;
  bash.out = out[1];
  bash.err = out[1];
  const pid_t pid = Start(std::move(bash));
  close(out[1]);
  if (pid > 0) {
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
      if (n > 0) finished.said.append(buffer, static_cast<std::size_t>(n));
      if (n < 0 && errno != EINTR) break;
    }
    const int status = Reap(pid);
    if (WIFEXITED(status)) finished.status = WEXITSTATUS(status);
  }
  close(out[0]);
  return finished;
}

const std::string kTestCommand =
    std::string(TESVAR_SOURCE_DIR) + "/scripts/test.sh";

// The leftover check run on a temporary folder named PREFIX-XXXXXX: it finds
// the processes with TMPDIR there or under it, those whose program lies in
// it, and those checked in with a simulated Mac in it; and only those, not one
// whose TMPDIR or program merely starts with the folder's name.
void ExpectLeftoversFoundIn(const std::string& prefix) {
  const Folder run(MakeTempDir(prefix));
  const Folder beside(run.path() + "x");
  fs::create_directory(beside.path());
  fs::copy_file("/bin/sleep", run.path() + "/sleep");
  fs::copy_file("/bin/sleep", beside.path() + "/sleep");

  const std::string tmpdir = "TMPDIR=" + run.path();
  const Child with_tmpdir({"/bin/sleep", "300"}, {tmpdir});
  const Child with_tmpdir_under({"/bin/sleep", "300"}, {tmpdir + "/under/it"});
  const Child program_in_it({run.path() + "/sleep", "300"}, {"TMPDIR=/tmp"});
  const Child tmpdir_beside({"/bin/sleep", "300"}, {tmpdir + "x"});
  const Child program_beside({beside.path() + "/sleep", "300"}, {});
  // An app checked in with a simulated Mac left in the run's folder, with
  // neither its TMPDIR nor its program there.
  const std::string mac = run.path() + "/mac";
  const std::string bundle = beside.path() + "/Tesvar.app";
  fs::create_directories(mac + "/private/var");
  fs::create_directories(bundle + "/Contents/MacOS");
  fs::copy_file(StandInProgram(), bundle + "/Contents/MacOS/Tesvar");
  {
    std::ofstream(bundle + "/Contents/Info.plist")
        << InfoPlist("com.dorvane.tesvar");
  }
  const Child checked_in({bundle + "/Contents/MacOS/Tesvar"},
                         {"TESVAR_SIM_ROOT=" + mac});
  for (const Child* child : {&with_tmpdir, &with_tmpdir_under, &program_in_it,
                             &tmpdir_beside, &program_beside, &checked_in})
    ASSERT_GT(child->pid(), 0);
  const std::string entry = mac + "/private/var/run/running-applications/" +
                            std::to_string(checked_in.pid());
  ASSERT_TRUE(WaitUntil([&entry] { return fs::exists(entry); }));

  // As the test command calls it: with TMPDIR exported as the run's own
  // folder, so that whatever the check starts without a TMPDIR of its own
  // is found too. Five times over, since such a helper is seen only when it
  // is up as the check looks.
  const Finished found = RunBash(
      R"(source "$1" && run_tmp=$2 && export TMPDIR=$2 &&
         for _ in 1 2 3 4 5; do leftover_processes; echo -; done)",
      {kTestCommand, run.path()});
  EXPECT_EQ(found.status, 0) << found.said;
  std::vector<pid_t> pids = {with_tmpdir.pid(), with_tmpdir_under.pid(),
                             program_in_it.pid(), checked_in.pid()};
  std::sort(pids.begin(), pids.end());
  std::string once;
  for (pid_t pid : pids) once += std::to_string(pid) + "\n";
  once += "-\n";
  EXPECT_EQ(found.said, once + once + once + once + once);
}

// Names that a regular expression or a glob would not take as they are.
TEST(TestCommand, LeftoverCheckFindsTheRunsProcessesWhateverTheFolderIsCalled) {
  for (const char* prefix : {"tesvar-c++ [x]", "tesvar-a\nnew\nline *"}) {
    SCOPED_TRACE(prefix);
    ExpectLeftoversFoundIn(prefix);
  }
}

TEST(TestCommand, RefusesAnArgumentItDoesNotTakeByName) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"quikc"}, {"quick", "c++ [x]"}}) {
    const Finished run = RunBash(R"(exec "$@")", [&] {
      std::vector<std::string> all = {kTestCommand};
      all.insert(all.end(), args.begin(), args.end());
      return all;
    }());
    EXPECT_EQ(run.status, 2) << run.said;
    EXPECT_EQ(run.said, "scripts/test.sh: no such choice: '" + args.back() +
                            "'\nusage: scripts/test.sh [quick]\n");
  }
}

// What a newcomer sees of CTest: every line but each test's start and
// pass, so that a failure and its output, a skip and the totals stand out.
TEST(TestCommand, ShowsWhatFailedAndTheTotalsButNoPasses) {
  const std::string shown =
      "Test project /p/build\n"
      "2/3 Test  #2: A.Fails ......................***Failed    0.02 sec\n"
      "[ RUN      ] A.Fails\n"
      "a.cc:3: Failure Passed    0.01 sec\n"
      "  3/3 Test  #3: A.Skips ....................   Skipped   0.00 sec\n"
      "\n"
      "67% tests passed, 1 tests failed out of 3\n";
  const std::string log =
      "Test project /p/build\n"
      "      Start  1: A.Passes\n"
      "  1/3 Test  #1: A.Passes ...................   Passed    0.01 sec\n"
      "      Start  2: A.Fails\n"
      "2/3 Test  #2: A.Fails ......................***Failed    0.02 sec\n"
      "[ RUN      ] A.Fails\n"
      "a.cc:3: Failure Passed    0.01 sec\n"
      "      Start 13: A.Skips\n"
      "  3/3 Test  #3: A.Skips ....................   Skipped   0.00 sec\n"
      "\n"
      "67% tests passed, 1 tests failed out of 3\n";
  const Finished run =
      RunBash(R"(source "$1" && without_passes <<<"$2")", {kTestCommand, log});
  EXPECT_EQ(run.status, 0) << run.said;
  EXPECT_EQ(run.said, shown + "\n");
}

// A step's whole output goes to its log; only when it fails is it said,
// without the build's progress lines, with where the log is.
TEST(TestCommand, AStepsOutputIsSaidOnlyWhenItFails) {
  const Folder logs(MakeTempDir("tesvar-logs"));
  const std::string log = logs.path() + "/step.log";
  const std::string step =
      R"(echo "[1/2] Building CXX object x.o"; echo "x.cc:1: error: y"; )";
  const Finished passed =
      RunBash(R"(source "$1" && logged "$2" bash -c "$3 exit 0" && echo after)",
              {kTestCommand, log, step});
  EXPECT_EQ(passed.status, 0) << passed.said;
  EXPECT_EQ(passed.said, "after\n");
  const Finished failed =
      RunBash(R"(source "$1" && logged "$2" bash -c "$3 exit 3"; echo after)",
              {kTestCommand, log, step});
  EXPECT_EQ(failed.status, 1) << failed.said;
  EXPECT_TRUE(failed.said.starts_with("x.cc:1: error: y\nFailed: bash -c "))
      << failed.said;
  EXPECT_TRUE(failed.said.ends_with("; its whole output is in " + log + ".\n"))
      << failed.said;
  std::ifstream in(log);
  const std::string kept((std::istreambuf_iterator<char>(in)),
                         std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "[1/2] Building CXX object x.o\nx.cc:1: error: y\n");
}

// The sweep is reported by its runs, summed over the shards' own counts.
TEST(TestCommand, CountsTheSweepsRunsOverItsShards) {
  const Folder dir(MakeTempDir("tesvar-junit"));
  const std::string report = dir.path() + "/sweep.xml";
  for (const auto& [text, runs] :
       {std::pair<std::string, std::string>{
            "<system-out>shard 0: 85 runs; fail=40; known breaks: 0\n"
            "known break, promise 3 (a reason): what; a scenario\n"
            "</system-out><system-out>shard 1: 1055 runs; fail=1\n"
            "</system-out>",
            "1140\n"},
        {"<testsuite tests=\"0\"/>", "0\n"}}) {
    std::ofstream(report) << text;
    const Finished run =
        RunBash(R"(source "$1" && sweep_runs "$2")", {kTestCommand, report});
    EXPECT_EQ(run.status, 0) << run.said;
    EXPECT_EQ(run.said, runs) << text;
  }
}

const std::string kMacTestCommand =
    std::string(TESVAR_SOURCE_DIR) + "/scripts/test-mac.sh";

// The Mac's test command ends on the list of what only a person can check,
// which it reads from MAC.md: all of that section, and nothing of the next.
TEST(MacTestCommand, PrintsTheHandCheckListFromMacMd) {
  const Finished printed =
      RunBash(R"(source "$1" && print_hand_checks "$2")",
              {kMacTestCommand, std::string(TESVAR_SOURCE_DIR) + "/MAC.md"});
  EXPECT_EQ(printed.status, 0) << printed.said;
  EXPECT_NE(printed.said.find("\n1. **"), std::string::npos) << printed.said;
  EXPECT_NE(printed.said.find("Open questions"), std::string::npos);
  EXPECT_EQ(printed.said.find("\n## "), std::string::npos) << printed.said;
}

// A list that has moved, or a section left empty, stops the command loudly
// rather than printing nothing.
TEST(MacTestCommand, FailsWhenTheListComesOutEmpty) {
  const Folder folder(MakeTempDir("tesvar-mac-md"));
  for (const char* doc :
       {"# Tesvar\n\n## Building on a Mac\n\nText.\n",
        "## Checking on a Mac\n\n  \n## What stays unknown\n\n1. Much.\n"}) {
    SCOPED_TRACE(doc);
    const std::string path = folder.path() + "/MAC.md";
    { std::ofstream(path) << doc; }
    const Finished printed = RunBash(R"(source "$1" && print_hand_checks "$2")",
                                     {kMacTestCommand, path});
    EXPECT_EQ(printed.status, 1) << printed.said;
    EXPECT_EQ(printed.said,
              "test-mac: no hand-check list under \"## Checking "
              "on a Mac\" in " +
                  path + "\n");
  }
}

TEST(SimMacLayout, StandInTccutilConfirmsOnlyWhatItLogged) {
  // A log that cannot be written (here a folder in its place; a tool out of
  // descriptors fails the same way) must not be taken for a confirmed
  // reset.
  for (const bool writable : {true, false}) {
    const Folder root(MakeTempDir("tesvar-layout"));
    const Finished run = RunBash(
        R"("$1" "$2" "$3" >/dev/null || exit 9
           [ "$4" = 1 ] || mkdir "$2/tccutil.log"
           "$2/usr/bin/tccutil" reset Accessibility com.dorvane.tesvar)",
        {std::string(TESVAR_SOURCE_DIR) + "/scripts/make-sim-mac.sh",
         root.path(), StandInProgram(), writable ? "1" : "0"});
    if (writable) {
      EXPECT_EQ(run.status, 0) << run.said;
      std::ifstream log(root.path() + "/tccutil.log");
      std::string line;
      EXPECT_TRUE(std::getline(log, line));
      EXPECT_EQ(line, "tccutil reset Accessibility com.dorvane.tesvar");
    } else {
      EXPECT_NE(run.status, 0) << run.said;
      EXPECT_NE(run.status, 9) << run.said;  // The layout itself was made.
    }
  }
}

}  // namespace
}  // namespace testing_sim
