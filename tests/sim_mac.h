// A throwaway simulated Mac for tests: a temporary folder standing for "/",
// with helpers to install bundles, stand-in programs and scripted answers, to
// run the built tool against it and to read what it did.
#ifndef TESVAR_TESTS_SIM_MAC_H_
#define TESVAR_TESTS_SIM_MAC_H_

#include <sys/types.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "processes.h"
// AppPath and AppID: the tests install Tesvar where the tool looks for it.
#include "shared/constants.h"

namespace testing_sim {

using Json = nlohmann::json;

inline constexpr char kHome[] = "/Users/tester";
inline constexpr char kBin[] = "/Users/tester/.Trash";

// How many times as fast as real time a compressed clock runs
// (SimMac::CompressClock). The slowest run of the sweep that waits for
// nothing took 0.12 s under load: 2.4 s of a clock 20 times as fast, a
// quarter of the 10 s the tool gives Tesvar to quit, so that no normal run
// can be taken for one that waited out a deadline; and a wait to that
// deadline then costs 0.5 s.
inline constexpr long kCompressedClock = 20;

// Where the build left the two bundles and the stand-in app.
std::string RepairBundle();
std::string UninstallerBundle();
std::string ExecutableOf(const std::string& bundle);
std::string StandInProgram();
// A shell command that waits |seconds| of the simulated Mac's clock, in
// which it runs (the tool's, compressed or not), then exits with |status|:
// for reset tools written as scripts.
std::string WaitCommand(double seconds, int status = 0);

// A new folder in $TMPDIR (else /tmp) named PREFIX-XXXXXX, canonical. A
// test removes it when done.
std::string MakeTempDir(const std::string& prefix);

// events[index], counted from the end when negative (-1 is the last). When
// there is no such event the test fails, saying what there was, and null
// stands in (looking a member up in it fails the test too): a run that went
// wrong fails on what it lacks and never reads past the end of the list.
Json EventAt(const std::vector<Json>& events, std::ptrdiff_t index);

struct ToolRun {
  int status = -1;
  std::string out;  // Standard output.
  std::string err;  // Standard error.
  std::vector<Json> events;
  double seconds = 0;       // How long it ran, in the tool's clock.
  double host_seconds = 0;  // The same, in real time.
  long max_rss_kib = 0;     // Peak resident memory of the tool.

  // The events of one kind, in order.
  std::vector<Json> Of(const std::string& kind) const;
  // The titles of the dialogs shown, in order.
  std::vector<std::string> AlertTitles() const;
  // The title of the last dialog shown; empty when none was.
  std::string LastAlertTitle() const;
  // The kinds of all events, in order.
  std::vector<std::string> Kinds() const;
};

class SimMac {
 public:
  SimMac();
  ~SimMac();
  SimMac(const SimMac&) = delete;
  SimMac& operator=(const SimMac&) = delete;

  const std::string& root() const { return root_; }

  // Runs this simulated Mac's clock |factor| times as fast as real time
  // (TESVAR_SIM_CLOCK) for what starts on it from now on: the tool, the
  // stand-in apps and, in this process after UseInThisProcess, the tool's
  // functions. The tool's waits keep their lengths in its clock; stand-ins
  // that wait (slow=, exit=, WaitCommand) wait in the same clock.
  void CompressClock(long factor = kCompressedClock);
  long clock_factor() const { return clock_factor_; }
  // A span of real time in this simulated Mac's clock.
  double ToolSeconds(std::chrono::steady_clock::duration span) const;
  double ToolSecondsSince(std::chrono::steady_clock::time_point start) const {
    return ToolSeconds(std::chrono::steady_clock::now() - start);
  }
  // The host path of a Mac path.
  std::string Host(const std::string& mac_path) const;

  void WriteFile(const std::string& mac_path, const std::string& contents,
                 int mode = 0644) const;
  std::string ReadFile(const std::string& mac_path) const;
  bool Exists(const std::string& mac_path) const;
  void MakeDirectory(const std::string& mac_path) const;
  void Link(const std::string& target, const std::string& mac_link) const;

  // A bundle at |mac_path| with |info_plist| as its Info.plist and the
  // stand-in app as its executable Contents/MacOS/Tesvar.
  void InstallBundle(const std::string& mac_path,
                     const std::string& info_plist) const;
  // A genuine Tesvar at |mac_path|.
  void InstallTesvar(const std::string& mac_path = AppPath,
                     const std::string& identifier = AppID) const;

  // /usr/bin/tccutil as a shell script with |body|; every run first appends
  // its arguments as one line to the calls log.
  void WriteResetTool(const std::string& body) const;
  // The argument lines of every reset-tool run so far.
  std::vector<std::string> ResetToolCalls() const;

  // Starts the stand-in app from the bundle at |mac_bundle| (its executable
  // Contents/MacOS/Tesvar) in |mode|, with this simulated Mac as its
  // TESVAR_SIM_ROOT, and waits until it has checked in and answers a quit
  // request. The process is killed when the SimMac goes, and dies with the
  // test's process should that end first; it holds none of the test's
  // output.
  pid_t StartApp(const std::string& mac_bundle,
                 const std::string& mode = "quit");
  // True while |pid| has not exited (a zombie counts as exited). Reaps it.
  static bool IsAlive(pid_t pid);
  // Whether |pid| exits within a few seconds: an app's check-in goes with
  // its descriptors, a moment before its process is gone, so the tool can
  // see an app ended that is not gone yet.
  static bool Ends(pid_t pid);

  // Writes the answers file, one line per entry.
  void SetAnswers(const std::vector<std::string>& lines) const;
  std::string AnswersPath() const { return root_ + "/answers"; }
  std::string EventsPath() const { return root_ + "/events"; }

  // Runs |executable| against this simulated Mac with |args|, with the
  // answers file, a fresh event log and HOME in the simulated home. |env|
  // entries ("NAME=VALUE") replace or add to those. A run that has not ended
  // after |timeout| seconds (real time) is killed and fails the test.
  ToolRun Run(const std::string& executable,
              const std::vector<std::string>& args = {},
              const std::vector<std::string>& env = {},
              double timeout = 60.0) const;
  // Runs |executable| as Run does, as an ordinary user, so that the file
  // system's permissions apply to it: as the user running the test, or, for
  // root, as nobody.
  ToolRun RunAsOrdinaryUser(const std::string& executable) const;
  // Whether that user can start |executable| on this simulated Mac: not
  // when the build, or the temporary folder, lies in a folder that only
  // root may enter.
  bool OrdinaryUserReaches(const std::string& executable) const;
  // A copy of |bundle| in /Users/Shared of this simulated Mac, which the
  // ordinary user reaches whenever the simulated Mac itself is reached, as
  // the build may not be (a clone in a folder only root may enter); the
  // copy's executable.
  std::string CopyForOrdinaryUser(const std::string& bundle) const;
  ToolRun RunRepair() const { return Run(ExecutableOf(RepairBundle())); }
  ToolRun RunUninstaller() const {
    return Run(ExecutableOf(UninstallerBundle()));
  }

  // Points this process's simulated Mac at this folder, for tests that call
  // the tool's functions directly, and forgets it again when the SimMac goes.
  void UseInThisProcess() const;
  // The events this process has logged so far.
  std::vector<Json> Events() const;

 private:
  // Run, with |launcher| (a program and its first arguments) started in
  // the tool's place, to start it.
  ToolRun RunVia(const std::vector<std::string>& launcher,
                 const std::string& executable,
                 const std::vector<std::string>& args,
                 const std::vector<std::string>& env_overrides,
                 double timeout) const;

  // The entries that put the tool's programs on this simulated Mac.
  std::vector<std::string> OwnEnvironment() const;

  std::string root_;
  long clock_factor_ = 1;
  std::vector<pid_t> apps_;
  mutable bool in_process_ = false;
  mutable std::string saved_home_;
};

// The plan report the tool must print, as JSON.
Json ExpectedPlan();

// An XML Info.plist holding |identifier| and the stand-in's executable name.
std::string InfoPlist(const std::string& identifier);

}  // namespace testing_sim

#endif  // TESVAR_TESTS_SIM_MAC_H_
