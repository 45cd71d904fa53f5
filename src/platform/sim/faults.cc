#include "platform/sim/faults.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/sim/bin.h"
#include "platform/sim/events.h"
#include "platform/sim/process.h"
#include "platform/sim/session.h"

namespace sim {
namespace {

namespace fs = std::filesystem;

// Those that can fail on a Mac, or look at it, between spaces. The others
// build values in memory, or are asked once per slice of a wait
// (isTerminated, isRunning), so that their count would follow the timing.
constexpr std::string_view kOperations =
    " MainBundle BundleIdentifier RunModal ExistenceAtPath TrashItemAtURL "
    "OpenFolder PathOfFolder IdentifierInFolder "
    "RunningApplicationsWithBundleIdentifier BundleURL TerminateApp "
    "LaunchAndReturnError TerminationStatus URLWithString "
    "URLByResolvingSymlinksInPath OpenURL OpenApplicationAtURL "
    "ActivateFileViewerSelectingURLs ";
constexpr std::string_view kChanges =
    " other-app app-removed link tesvar-started tesvar-ended "
    "applications-unsearchable bin-unwritable ";
constexpr char kApp[] = "/Applications/Tesvar.app";

// Where " |name| " stands in |names|; npos when it is none of them.
std::size_t Find(std::string_view names, std::string_view name) {
  return names.find(std::string(" ").append(name).append(" "));
}

struct Fault {
  std::size_t operation;  // Where it stands in kOperations.
  long at = 0;
  bool onward = false;  // From call |at| on.
  std::string change;   // Empty: the call fails.
};

struct Switch {
  bool trace = false;
  std::vector<Fault> faults;
  long calls[kOperations.size()] = {};  // By where it stands.
};
std::optional<Switch> current;  // Read from the environment at first use.

// Waits up to 2 s, a millisecond at a time, until |done|; whether it came.
template <class Done>
bool Awaited(Done done) {
  for (int waited = 0; waited < 2000 && !done(); ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return done();
}

// Moves whatever is at the install path to /Aside, where no Bin is; the
// Mac path it went to, or empty when nothing was moved.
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

// Starts the bundle at the install path as opening it would, and waits for
// it to check in.
bool StartTesvar(Event& event) {
  const auto tesvar =
      Spawn(HostPath(kApp) + "/Contents/MacOS/Tesvar", {}, true, true);
  const std::string entry = CheckInFolder(CurrentSettings().root) + "/" +
                            std::to_string(tesvar ? tesvar->pid : 0);
  const auto in = [&entry] { return access(entry.c_str(), F_OK) == 0; };
  if (!tesvar || !Awaited([&] { return in() || tesvar->HasExited(); }) || !in())
    return false;
  event["pid"] = tesvar->pid;
  return true;
}

// Kills the oldest Tesvar that runs, and waits until its check-in is gone.
bool EndTesvar(Event& event) {
  const std::vector<CheckedIn> apps =
      CheckedInAt(CurrentSettings().root, "com.dorvane.tesvar")
          .value_or(std::vector<CheckedIn>{});
  bool ended = false;
  if (!apps.empty()) {
    const CheckedIn& app = apps.front();
    const int pidfd = OpenPidfd(app.pid);
    ended = SignalIfStillCheckedIn(app.entry, app.pid, pidfd, SIGKILL) &&
            Awaited([&] { return !StillCheckedIn(app.entry, app.pid); });
    if (pidfd >= 0) close(pidfd);
    if (ended) event["pid"] = app.pid;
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

// Makes the change named |change| (README, "Faults"); whether it was made.
bool Make(std::string_view change, Event& event) {
  if (change == "app-removed") return !PutAside().empty();
  if (change == "tesvar-started") return StartTesvar(event);
  if (change == "tesvar-ended") return EndTesvar(event);
  if (change == "applications-unsearchable")
    return TakeAway(HostPath("/Applications"), fs::perms{0111});
  if (change == "bin-unwritable") return TakeAway(HomeBin(), fs::perms{0222});
  const std::string aside = PutAside(), app = HostPath(kApp);
  if (change == "link")  // To nothing, when nothing was there.
    return symlink(
               (".." + (aside.empty() ? "/Aside/Nothing.app" : aside)).c_str(),
               app.c_str()) == 0;
  return mkdir(app.c_str(), 0755) == 0 &&  // other-app
         mkdir((app + "/Contents").c_str(), 0755) == 0 &&
         static_cast<bool>(
             std::ofstream(app + "/Contents/Info.plist")
             << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
                "version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
                "<string>com.example.other</string><key>CFBundleExecutable"
                "</key><string>Tesvar</string></dict></plist>\n");
}

// OPERATION@N[+]:fail or OPERATION@N[+]:change=NAME into |fault|; false
// when |item| is neither. A short item only: the matcher recurses per
// character.
bool Parse(const std::string& item, Fault* fault) {
  static const std::regex kForm(
      "([A-Za-z]+)@([1-9][0-9]{0,8})(\\+?):(fail|change=([a-z-]+))");
  std::smatch part;
  if (item.size() > 100 || !std::regex_match(item, part, kForm)) return false;
  fault->operation = Find(kOperations, part[1].str());
  fault->at = std::stol(part[2].str());
  fault->onward = part[3].length() > 0;
  fault->change = part[5].str();
  return fault->operation != std::string_view::npos &&
         (part[4] == "fail" ||
          Find(kChanges, fault->change) != std::string_view::npos);
}

// A setting that does not parse is the test author's mistake: it is said,
// and no fault is made, so that no run passes on a switch that did nothing.
Switch& CurrentSwitch() {
  if (current) return *current;
  current.emplace();
  const char* value = getenv("TESVAR_SIM_FAULTS");
  std::istringstream items(value ? value : "");
  for (std::string item; std::getline(items, item, ',');) {
    Fault fault;
    if (item == "trace") {
      current->trace = true;
    } else if (Parse(item, &fault)) {
      current->faults.push_back(fault);
    } else {
      current.emplace();
      const std::string line = "TESVAR_SIM_FAULTS: \"" + std::string(item) +
                               "\": not trace, OPERATION@N[+]:fail or "
                               "OPERATION@N[+]:change=NAME; no fault is made";
      (void)!write(STDERR_FILENO, (line + "\n").data(), line.size() + 1);
      Event event = MakeEvent("faults");
      event["error"] = line;
      RecordEvent(event);
      break;
    }
  }
  return *current;
}

}  // namespace

bool FaultAt(const char* operation) {
  Switch& state = CurrentSwitch();
  const std::size_t counted = Find(kOperations, operation);
  if ((!state.trace && state.faults.empty()) ||
      counted == std::string_view::npos)
    return false;
  const long number = ++state.calls[counted];
  bool fails = false;
  for (const Fault& fault : state.faults) {
    if (fault.operation != counted ||
        (number != fault.at && !(fault.onward && number > fault.at)))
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

void ForgetFaults() { current.reset(); }

}  // namespace sim
