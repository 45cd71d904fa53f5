#include "platform/sim/faults.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/sim/check_in.h"
#include "platform/sim/events.h"
#include "platform/sim/io.h"
#include "platform/sim/session.h"

extern char** environ;

namespace sim {
namespace {

// The seam operations that are counted: those that can fail on a Mac, or
// look at it. The others build values in memory, or are asked once per slice
// of a wait (isTerminated, isRunning), so that their count would follow the
// timing; a change made before one of those is the change made before the
// next counted call.
constexpr std::string_view kOperations[] = {
    "MainBundle",
    "BundleIdentifier",
    "RunModal",
    "ExistenceAtPath",
    "TrashItemAtURL",
    "OpenFolder",
    "PathOfFolder",
    "IdentifierInFolder",
    "RunningApplicationsWithBundleIdentifier",
    "BundleURL",
    "TerminateApp",
    "LaunchAndReturnError",
    "TerminationStatus",
    "URLWithString",
    "URLByResolvingSymlinksInPath",
    "OpenURL",
    "OpenApplicationAtURL",
    "ActivateFileViewerSelectingURLs",
};

constexpr std::string_view kChanges[] = {
    "other-app",      "app-removed",  "link",
    "tesvar-started", "tesvar-ended", "applications-unsearchable",
    "bin-unwritable",
};

constexpr char kAppPath[] = "/Applications/Tesvar.app";

struct Fault {
  std::string operation;
  long at = 0;
  bool onward = false;      // From call |at| on.
  std::string_view change;  // Empty: the call fails.
};

struct Switch {
  bool trace = false;
  std::vector<Fault> faults;
  std::map<std::string, long, std::less<>> calls;
  int displaced = 0;  // Items put aside so far.
};

std::optional<Switch>& SwitchSlot() {
  static std::optional<Switch> state;
  return state;
}

bool IsCounted(std::string_view name) {
  for (std::string_view operation : kOperations)
    if (operation == name) return true;
  return false;
}

// One item, "trace" or OPERATION@N[+]:fail or OPERATION@N[+]:change=NAME;
// the reason it is refused, or empty.
std::string ParseItem(std::string_view item, Switch* state) {
  if (item == "trace") {
    state->trace = true;
    return "";
  }
  const std::size_t at = item.find('@');
  const std::size_t colon = item.find(':');
  if (at == std::string_view::npos || colon == std::string_view::npos ||
      colon < at)
    return "expected OPERATION@N:fail or OPERATION@N:change=NAME";
  Fault fault;
  fault.operation = item.substr(0, at);
  if (!IsCounted(fault.operation))
    return "no such operation among those that can fail";
  std::string_view number = item.substr(at + 1, colon - at - 1);
  if (number.ends_with('+')) {
    fault.onward = true;
    number.remove_suffix(1);
  }
  const auto [end, error] =
      std::from_chars(number.data(), number.data() + number.size(), fault.at);
  if (number.empty() || error != std::errc() ||
      end != number.data() + number.size() || fault.at < 1)
    return "the call number must be 1 or more";
  const std::string_view what = item.substr(colon + 1);
  if (what.starts_with("change=")) {
    for (std::string_view change : kChanges)
      if (what.substr(7) == change) fault.change = change;
    if (fault.change.empty()) return "no such change";
  } else if (what != "fail") {
    return "expected fail or change=NAME";
  }
  state->faults.push_back(std::move(fault));
  return "";
}

// A refused setting is the test author's mistake: it is said on standard
// error and in the log, and no fault is made, so that no run passes on a
// switch that did nothing.
void Refuse(std::string_view item, const std::string& why) {
  const std::string line = "TESVAR_SIM_FAULTS: \"" + std::string(item) +
                           "\": " + why + "; no fault is made\n";
  Write(STDERR_FILENO, line);
  Event event = MakeEvent("faults");
  event["error"] = line.substr(0, line.size() - 1);
  RecordEvent(event);
}

Switch& CurrentSwitch() {
  std::optional<Switch>& state = SwitchSlot();
  if (state) return *state;
  state.emplace();
  const char* value = getenv("TESVAR_SIM_FAULTS");
  std::string_view rest = value ? value : "";
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    const std::string why = ParseItem(item, &*state);
    if (!why.empty()) {
      state.emplace();
      Refuse(item, why);
      break;
    }
    rest = comma == std::string_view::npos ? "" : rest.substr(comma + 1);
  }
  return *state;
}

void Sleep1ms() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// Moves whatever is at the install path to /Aside, where no Bin is; the
// Mac path it went to, or empty when nothing was there.
std::string PutAside(Switch& state) {
  struct stat st;
  if (lstat(HostPath(kAppPath).c_str(), &st) != 0) return "";
  mkdir(HostPath("/Aside").c_str(), 0755);
  const std::string aside =
      "/Aside/Tesvar-" + std::to_string(++state.displaced) + ".app";
  if (rename(HostPath(kAppPath).c_str(), HostPath(aside).c_str()) != 0)
    return "";
  return aside;
}

bool WriteNew(const std::string& mac_path, const std::string& text) {
  const int fd = open(HostPath(mac_path).c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = Write(fd, text) == text.size();
  close(fd);
  return written;
}

bool PutOtherApp(Switch& state) {
  PutAside(state);
  const std::string contents = std::string(kAppPath) + "/Contents";
  return mkdir(HostPath(kAppPath).c_str(), 0755) == 0 &&
         mkdir(HostPath(contents).c_str(), 0755) == 0 &&
         WriteNew(contents + "/Info.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
                  "version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
                  "<string>com.example.other</string><key>CFBundleExecutable"
                  "</key><string>Tesvar</string></dict></plist>\n");
}

// A link at the install path to where the item there was put aside (to
// nothing, when nothing was there).
bool PutLink(Switch& state) {
  const std::string aside = PutAside(state);
  const std::string target =
      ".." + (aside.empty() ? std::string("/Aside/Nothing.app") : aside);
  return symlink(target.c_str(), HostPath(kAppPath).c_str()) == 0;
}

// Starts the executable of the bundle at the install path, as opening it
// would, and waits for it to check in; its process id, or 0.
pid_t StartTesvar() {
  const std::string executable = HostPath(kAppPath) + "/Contents/MacOS/Tesvar";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd <= 2; ++fd)
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
  // With every signal at its default and none blocked, as an app opened
  // from Finder starts.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  char* argv[] = {const_cast<char*>(executable.c_str()), nullptr};
  pid_t pid = 0;
  const int error = posix_spawn(&pid, executable.c_str(), &actions, &attributes,
                                argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return 0;
  const std::string entry =
      CheckInFolder(CurrentSettings().root) + "/" + std::to_string(pid);
  for (int waited = 0; waited < 2000; ++waited, Sleep1ms()) {
    if (access(entry.c_str(), F_OK) == 0) return pid;
    if (waitpid(pid, nullptr, WNOHANG) == pid) return 0;
  }
  return 0;
}

// Ends the oldest Tesvar that runs, at once, and waits until its check-in
// is gone; its process id, or 0.
pid_t EndTesvar() {
  std::optional<std::vector<CheckedIn>> apps =
      CheckedInAt(CurrentSettings().root, "com.dorvane.tesvar");
  if (!apps || apps->empty()) {
    if (apps)
      for (const CheckedIn& app : *apps) close(app.entry);
    return 0;
  }
  const CheckedIn& oldest = apps->front();
  const pid_t pid = oldest.pid;
  bool ended = kill(pid, SIGKILL) == 0;
  for (int waited = 0; ended && StillCheckedIn(oldest.entry, pid); ++waited) {
    if (waited == 2000) ended = false;
    Sleep1ms();
  }
  for (const CheckedIn& app : *apps) close(app.entry);
  return ended ? pid : 0;
}

// Takes |bits| away from the folder at |mac_path|, made first if missing.
bool TakeAway(const std::string& mac_path, mode_t bits) {
  const std::string host = HostPath(mac_path);
  mkdir(host.c_str(), 0700);
  struct stat st;
  return stat(host.c_str(), &st) == 0 &&
         chmod(host.c_str(), st.st_mode & 07777 & ~bits) == 0;
}

std::string Home() {
  const char* home = getenv("HOME");
  return home && *home ? home : "/Users/tester";
}

void MakeChange(std::string_view change, Switch& state) {
  Event event = MakeEvent("change");
  event["change"] = change;
  bool made = false;
  if (change == "other-app") {
    made = PutOtherApp(state);
  } else if (change == "app-removed") {
    made = !PutAside(state).empty();
  } else if (change == "link") {
    made = PutLink(state);
  } else if (change == "tesvar-started" || change == "tesvar-ended") {
    const pid_t pid = change == "tesvar-started" ? StartTesvar() : EndTesvar();
    made = pid != 0;
    event["pid"] = pid;
  } else if (change == "applications-unsearchable") {
    made = TakeAway("/Applications", 0111);
  } else if (change == "bin-unwritable") {
    made = TakeAway(Home() + "/.Trash", 0222);
  }
  event["made"] = made;
  RecordEvent(event);
}

bool Applies(const Fault& fault, std::string_view operation, long number) {
  return fault.operation == operation &&
         (number == fault.at || (fault.onward && number > fault.at));
}

// FaultAt's work.
bool CountAndMakeFaults(const char* operation) {
  Switch& state = CurrentSwitch();

  if (!state.trace && state.faults.empty()) return false;
  const long number = ++state.calls[operation];
  bool fails = false;
  for (const Fault& fault : state.faults) {
    if (!Applies(fault, operation, number)) continue;
    if (fault.change.empty()) {
      fails = true;
    } else {
      MakeChange(fault.change, state);
    }
  }
  if (state.trace) {
    Event event = MakeEvent("call");
    event["operation"] = operation;
    event["number"] = number;
    event["fails"] = fails;
    RecordEvent(event);
  }
  return fails;
}

}  // namespace

bool FaultAt(const char* operation) {
  // A fault switch that cannot count (out of memory) makes no fault.
  try {
    return CountAndMakeFaults(operation);
  } catch (...) {
    return false;
  }
}

void ForgetFaults() { SwitchSlot().reset(); }

}  // namespace sim
