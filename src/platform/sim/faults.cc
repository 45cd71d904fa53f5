#include "platform/sim/faults.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/sim/bin.h"
#include "platform/sim/events.h"
#include "platform/sim/process.h"
#include "platform/sim/session.h"

namespace sim {
namespace {

namespace fs = std::filesystem;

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
constexpr std::size_t kCounted = std::size(kOperations);

constexpr char kApp[] = "/Applications/Tesvar.app";

struct Fault {
  std::size_t operation = kCounted;
  long at = 0;
  bool onward = false;  // From call |at| on.
  int change = -1;      // In kChanges; -1: the call fails.
};

struct Switch {
  bool trace = false;
  std::vector<Fault> faults;
  long calls[kCounted] = {};
  int displaced = 0;  // Items put aside so far.
};

std::optional<Switch>& SwitchSlot() {
  static std::optional<Switch> state;
  return state;
}

// Waits up to 2 s, a millisecond at a time, until |done|; whether it came.
template <class Done>
bool Awaited(Done done) {
  for (int waited = 0; waited < 2000 && !done(); ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return done();
}

// Moves whatever is at the install path to /Aside, where no Bin is; the
// Mac path it went to, or empty when nothing was moved.
std::string PutAside(Switch& state) {
  struct stat st;
  if (lstat(HostPath(kApp).c_str(), &st) != 0) return "";
  mkdir(HostPath("/Aside").c_str(), 0755);
  const std::string aside =
      "/Aside/Tesvar-" + std::to_string(++state.displaced) + ".app";
  return rename(HostPath(kApp).c_str(), HostPath(aside).c_str()) == 0 ? aside
                                                                      : "";
}

bool PutOtherApp(Switch& state, Event&) {
  PutAside(state);
  const std::string app = HostPath(kApp);
  return mkdir(app.c_str(), 0755) == 0 &&
         mkdir((app + "/Contents").c_str(), 0755) == 0 &&
         static_cast<bool>(
             std::ofstream(app + "/Contents/Info.plist")
             << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
                "version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
                "<string>com.example.other</string><key>CFBundleExecutable"
                "</key><string>Tesvar</string></dict></plist>\n");
}

// A link at the install path to where the item there was put aside (to
// nothing, when nothing was there).
bool PutLink(Switch& state, Event&) {
  const std::string aside = PutAside(state);
  const std::string target =
      ".." + (aside.empty() ? "/Aside/Nothing.app" : aside);
  return symlink(target.c_str(), HostPath(kApp).c_str()) == 0;
}

// Starts the bundle at the install path as opening it would, and waits for
// it to check in.
bool StartTesvar(Switch&, Event& event) {
  const std::shared_ptr<Process> tesvar =
      Spawn(HostPath(kApp) + "/Contents/MacOS/Tesvar", {}, true, true);
  if (!tesvar) return false;
  const std::string entry =
      CheckInFolder(CurrentSettings().root) + "/" + std::to_string(tesvar->pid);
  const auto checked_in = [&entry] { return access(entry.c_str(), F_OK) == 0; };
  if (!Awaited([&] { return checked_in() || tesvar->HasExited(); }) ||
      !checked_in())
    return false;
  event["pid"] = tesvar->pid;
  return true;
}

// Kills the oldest Tesvar that runs, and waits until its check-in is gone.
bool EndTesvar(Switch&, Event& event) {
  std::vector<CheckedIn> apps =
      CheckedInAt(CurrentSettings().root, "com.dorvane.tesvar")
          .value_or(std::vector<CheckedIn>{});
  bool ended = false;
  if (!apps.empty()) {
    const CheckedIn& oldest = apps.front();
    const int pidfd = OpenPidfd(oldest.pid);
    ended = SignalIfStillCheckedIn(oldest.entry, oldest.pid, pidfd, SIGKILL) &&
            Awaited([&] { return !StillCheckedIn(oldest.entry, oldest.pid); });
    if (pidfd >= 0) close(pidfd);
    if (ended) event["pid"] = oldest.pid;
  }
  for (const CheckedIn& app : apps) close(app.entry);
  return ended;
}

// Takes |bits| away from the folder at |host_path|, made first if missing.
bool TakeAway(const std::string& host_path, fs::perms bits) {
  std::error_code error;
  fs::create_directory(host_path, error);
  fs::permissions(host_path, bits, fs::perm_options::remove, error);
  return !error;
}

struct Change {
  std::string_view name;
  bool (*make)(Switch&, Event&);
};
constexpr Change kChanges[] = {
    {"other-app", PutOtherApp},
    {"app-removed", [](Switch& s, Event&) { return !PutAside(s).empty(); }},
    {"link", PutLink},
    {"tesvar-started", StartTesvar},
    {"tesvar-ended", EndTesvar},
    {"applications-unsearchable",
     [](Switch&, Event&) {
       return TakeAway(HostPath("/Applications"), fs::perms::owner_exec |
                                                      fs::perms::group_exec |
                                                      fs::perms::others_exec);
     }},
    {"bin-unwritable",
     [](Switch&, Event&) {
       return TakeAway(HomeBin(), fs::perms::owner_write |
                                      fs::perms::group_write |
                                      fs::perms::others_write);
     }},
};

// OPERATION@N[+]:fail or OPERATION@N[+]:change=NAME into |fault|; false
// when |item| is neither.
bool Parse(std::string_view item, Fault* fault) {
  const std::size_t at = item.find('@'), colon = item.find(':');
  if (colon == std::string_view::npos || at > colon) return false;
  for (std::size_t i = 0; i < kCounted; ++i)
    if (kOperations[i] == item.substr(0, at)) fault->operation = i;
  std::string_view number = item.substr(at + 1, colon - at - 1);
  fault->onward = number.ends_with('+');
  if (fault->onward) number.remove_suffix(1);
  const char* end = number.data() + number.size();
  const auto parsed = std::from_chars(number.data(), end, fault->at);
  const std::string_view what = item.substr(colon + 1);
  for (int i = 0; i < static_cast<int>(std::size(kChanges)); ++i)
    if (what == "change=" + std::string(kChanges[i].name)) fault->change = i;
  return fault->operation < kCounted && parsed.ec == std::errc() &&
         parsed.ptr == end && fault->at >= 1 &&
         (what == "fail" || fault->change >= 0);
}

// A refused setting is the test author's mistake: it is said on standard
// error and in the log, and no fault is made, so that no run passes on a
// switch that did nothing.
void Refuse(std::string_view item) {
  const std::string line =
      "TESVAR_SIM_FAULTS: \"" + std::string(item) +
      "\": expected trace, OPERATION@N:fail or OPERATION@N:change=NAME (or "
      "@N+), with a counted OPERATION, N 1 or more and a known NAME; no "
      "fault is made";
  (void)!write(STDERR_FILENO, (line + "\n").data(), line.size() + 1);
  Event event = MakeEvent("faults");
  event["error"] = line;
  RecordEvent(event);
}

Switch& CurrentSwitch() {
  std::optional<Switch>& state = SwitchSlot();
  if (state) return *state;
  state.emplace();
  const char* value = getenv("TESVAR_SIM_FAULTS");
  for (std::string_view rest = value ? value : ""; !rest.empty();) {
    const std::string_view item = rest.substr(0, rest.find(','));
    rest.remove_prefix(std::min(rest.size(), item.size() + 1));
    Fault fault;
    if (item == "trace") {
      state->trace = true;
    } else if (Parse(item, &fault)) {
      state->faults.push_back(fault);
    } else {
      state.emplace();
      Refuse(item);
      break;
    }
  }
  return *state;
}

}  // namespace

bool FaultAt(const char* operation) {
  Switch& state = CurrentSwitch();
  std::size_t counted = 0;
  while (counted < kCounted && kOperations[counted] != operation) ++counted;
  if ((!state.trace && state.faults.empty()) || counted == kCounted)
    return false;
  const long number = ++state.calls[counted];
  bool fails = false;
  for (const Fault& fault : state.faults) {
    if (fault.operation != counted ||
        !(number == fault.at || (fault.onward && number > fault.at)))
      continue;
    fails |= fault.change < 0;
    if (fault.change < 0) continue;
    Event event = MakeEvent("change");
    event["change"] = kChanges[fault.change].name;
    event["made"] = kChanges[fault.change].make(state, event);
    RecordEvent(event);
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

void ForgetFaults() { SwitchSlot().reset(); }

}  // namespace sim
