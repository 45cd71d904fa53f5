#include "platform/sim/faults.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <climits>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "platform/sim/events.h"
#include "platform/sim/process.h"
#include "platform/sim/session.h"
#include "shared/constants.h"

namespace sim {
namespace {

// Those that can fail on a Mac, or look at it. The others build values in
// memory, or are asked once per slice of a wait (isTerminated, isRunning),
// so that their count would follow the timing.
constexpr char kOperations[] =
    "MainBundle|BundleIdentifier|RunModal|ExistenceAtPath|TrashItemAtURL|"
    "OpenFolder|PathOfFolder|IdentifierInFolder|IdentityOfFolder|"
    "IdentityAtPath|"
    "RunningApplicationsWithBundleIdentifier|BundleURL|Terminate|"
    "LaunchAndReturnError|TerminationStatus|URLWithString|"
    "URLByResolvingSymlinksInPath|OpenURL|OpenApplicationAtURL|"
    "ActivateFileViewerSelectingURLs";
// The changes act on the tool's one install path.
constexpr const char* kApp = AppPath;

struct Fault {
  std::string operation;
  long first, last;    // The calls it applies to.
  std::string change;  // Empty: the call fails.
};

struct Switch {
  bool read = false;  // From the environment, at the first call.
  bool trace = false;
  std::vector<Fault> faults;
  std::map<std::string, long> calls;
} state;

// Waits up to 2 s, a millisecond at a time, until |done|; whether it came.
template <class Done>
bool Awaited(Done done) {
  for (int waited = 0; waited < 2000 && !done(); ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return done();
}

// Moves what is at the install path to /Aside, where no Bin is; the Mac
// path it went to, or empty when nothing was moved.
std::string PutAside() {
  static int displaced = 0;
  const std::string aside =
      "/Aside/Tesvar-" + std::to_string(++displaced) + ".app";
  struct stat st;
  mkdir(HostPath("/Aside").c_str(), 0755);
  return lstat(HostPath(kApp).c_str(), &st) == 0 &&
                 rename(HostPath(kApp).c_str(), HostPath(aside).c_str()) == 0
             ? aside
             : "";
}

bool PutOtherApp(Event&) {
  PutAside();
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

bool RemoveApp(Event&) { return !PutAside().empty(); }

bool PutLink(Event&) {
  const std::string aside = PutAside();
  // To nothing, when nothing was there.
  return symlink(
             (".." + (aside.empty() ? "/Aside/Nothing.app" : aside)).c_str(),
             HostPath(kApp).c_str()) == 0;
}

// Starts the bundle at the install path, as opening it would, until it has
// checked in.
bool StartTesvar(Event& event) {
  event["pid"] = 0;  // Until started.
  const auto app =
      Spawn(HostPath(kApp) + "/Contents/MacOS/Tesvar", {}, true, true);
  const std::string entry = CheckInFolder(CurrentSettings().root) + "/" +
                            std::to_string(app ? app->pid : 0);
  if (!app || !Awaited([&] {
        return access(entry.c_str(), F_OK) == 0 || app->HasExited();
      }) ||
      app->exited)
    return false;
  event["pid"] = app->pid;
  return true;
}

// Kills the oldest Tesvar that runs, until its check-in is gone.
bool EndTesvar(Event& event) {
  event["pid"] = 0;  // Until ended.
  const auto apps = CheckedInAt(CurrentSettings().root, "com.dorvane.tesvar")
                        .value_or(std::vector<CheckedIn>{});
  const int pidfd = apps.empty() ? -1 : OpenPidfd(apps[0].pid);
  const bool ended =
      !apps.empty() &&
      SignalIfStillCheckedIn(apps[0].entry, apps[0].pid, pidfd, SIGKILL) &&
      Awaited([&] { return !StillCheckedIn(apps[0].entry, apps[0].pid); });
  if (ended) event["pid"] = apps[0].pid;
  if (pidfd >= 0) close(pidfd);
  for (const CheckedIn& app : apps) close(app.entry);
  return ended;
}

// Takes |bits| away from the folder at |host_path|, made first if missing.
bool TakeAway(const std::string& host_path, unsigned bits) {
  std::error_code error;
  std::filesystem::create_directory(host_path, error);
  std::filesystem::permissions(host_path, std::filesystem::perms{bits},
                               std::filesystem::perm_options::remove, error);
  return !error;
}

bool MakeApplicationsUnsearchable(Event&) {
  return TakeAway(HostPath("/Applications"), 0111);
}

bool MakeBinUnwritable(Event&) { return TakeAway(HomeBin(), 0222); }

// The changes, each with what it does as README's table says it (a test
// holds the two alike) and what makes it; whether it was made.
struct ChangeEntry {
  Change change;
  bool (*make)(Event&);
};
constexpr ChangeEntry kChanges[] = {
    {{"other-app",
      "what is at the install path is put aside (to `/Aside`), and an app "
      "with the identifier `com.example.other` put there"},
     PutOtherApp},
    {{"app-removed", "what is at the install path is put aside"}, RemoveApp},
    {{"link", "what is there is put aside, and a link to it put in its place"},
     PutLink},
    {{"tesvar-started",
      "the executable of the bundle at the install path is started, as "
      "opening it would, and awaited until it has checked in"},
     StartTesvar},
    {{"tesvar-ended",
      "the oldest Tesvar that has checked in is killed (SIGKILL), and "
      "awaited until its check-in is gone"},
     EndTesvar},
    {{"applications-unsearchable", "`/Applications` loses its search (x) bits"},
     MakeApplicationsUnsearchable},
    {{"bin-unwritable", "the home Bin, made if missing, loses its write bits"},
     MakeBinUnwritable},
};

const ChangeEntry* ChangeNamed(std::string_view name) {
  for (const ChangeEntry& entry : kChanges)
    if (entry.change.name == name) return &entry;
  return nullptr;
}

// Makes |change| (README, "Faults"); whether it was made. A name without an
// entry is never made (the setting refuses it before).
bool Make(std::string_view change, Event& event) {
  const ChangeEntry* entry = ChangeNamed(change);
  return entry && entry->make(event);
}

// Whether |name| is one of the |-separated |names|.
bool IsOneOf(std::string_view names, std::string_view name) {
  return !name.empty() && name.find('|') == std::string_view::npos &&
         std::string("|").append(names).append("|").find(
             std::string("|").append(name).append("|")) != std::string::npos;
}

// OPERATION@N[+]:fail or OPERATION@N[+]:change=NAME; false when |item| is
// neither.
bool Parse(std::string_view item, Fault* fault) {
  const std::size_t at = item.find('@'), colon = item.find(':');
  if (colon == std::string_view::npos || at > colon) return false;
  std::string_view number = item.substr(at + 1, colon - at - 1);
  const bool onward = number.ends_with('+');
  if (onward) number.remove_suffix(1);
  const char* end = number.data() + number.size();
  const auto parsed = std::from_chars(number.data(), end, fault->first);
  const std::string_view what = item.substr(colon + 1);
  fault->operation = item.substr(0, at);
  fault->last = onward ? LONG_MAX : fault->first;
  fault->change = what.starts_with("change=") ? what.substr(7) : "";
  return IsOneOf(kOperations, fault->operation) && parsed.ec == std::errc() &&
         parsed.ptr == end && fault->first >= 1 &&
         (what == "fail" || ChangeNamed(fault->change));
}

// A setting that does not parse is the test author's mistake: it is said,
// and no fault is made, so that no run passes on a switch that did nothing.
void ReadSetting() {
  state.read = true;
  const char* value = getenv("TESVAR_SIM_FAULTS");
  std::istringstream items(value ? value : "");
  Fault fault;
  for (std::string item; std::getline(items, item, ',');) {
    if (item == "trace") {
      state.trace = true;
    } else if (Parse(item, &fault)) {
      state.faults.push_back(fault);
    } else {
      state = {};
      state.read = true;
      const std::string line = "TESVAR_SIM_FAULTS: \"" + item +
                               "\": not trace, OPERATION@N[+]:fail or "
                               "OPERATION@N[+]:change=NAME; no fault is made";
      (void)!write(STDERR_FILENO, (line + "\n").data(), line.size() + 1);
      Event event = MakeEvent("faults");
      event["error"] = line;
      return RecordEvent(event);
    }
  }
}

}  // namespace

bool FaultAt(const char* operation) {
  if (!state.read) ReadSetting();
  if (!state.trace && state.faults.empty()) return false;
  const long number = ++state.calls[operation];
  bool fails = false;
  for (const Fault& fault : state.faults) {
    if (fault.operation != operation || number < fault.first ||
        number > fault.last)
      continue;
    fails |= fault.change.empty();
    if (fault.change.empty()) continue;
    Event event = MakeEvent("change");
    event["change"] = fault.change;
    event["made"] = Make(fault.change, event);
    RecordEvent(event);
  }
  if (state.trace) {
    Event event = MakeEvent("call");
    event.update(
        {{"operation", operation}, {"number", number}, {"fails", fails}});
    RecordEvent(event);
  }
  return fails;
}

void ForgetFaults() { state = {}; }

const std::vector<Change>& Changes() {
  static const std::vector<Change> all = [] {
    std::vector<Change> changes;
    for (const ChangeEntry& entry : kChanges) changes.push_back(entry.change);
    return changes;
  }();
  return all;
}

}  // namespace sim
