// The sweep: every failure the Mac can give, and every change to the Mac
// that can come between two calls, at every call of both jobs, and every
// ordered pair of them, with what the tool promises and what each dialog
// claims checked after each run. Each scenario is run once with tracing on
// to learn its seam calls; then once for each single fault at each of those
// calls; then, for each single fault, once for each second fault at a call
// that came later in that fault's own run (or at the same call, a failure
// after a change made just before it). The faults are made by the simulated
// Mac's fault switch (TESVAR_SIM_FAULTS), under the simulated Mac's
// compressed clock, so that a wait that runs out costs a twentieth of its
// length. The two scenarios that wait out a deadline in every run take
// their single faults only (Scenario::pairs).
//
// Where two faults leave the Mac as one of them alone does, the run of that
// one stands for both, and the pair is not run (SecondFaults says which).
//
// The runs are split into shards, each a test of its own, so that CTest runs
// them side by side: Sweep/Pairs.Hold/N is part N % kShardsPerScenario of
// scenario N / kShardsPerScenario. TESVAR_SWEEP_SCENARIO=WORDS runs only the
// scenarios whose name holds WORDS, the other shards skipping.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "answers.h"
#include "claims.h"
#include "platform/sim/faults.h"
#include "sim_mac.h"

namespace {

namespace fs = std::filesystem;
using claims::AtInstallPathAt;
using claims::Failed;
using claims::IsCall;
using claims::IsChange;
using claims::IsMove;
using claims::IsReset;
using claims::M;
using claims::RunningAt;
using testing_sim::ConfirmUninstall;
using testing_sim::ExecutableOf;
using testing_sim::Json;
using testing_sim::kBin;
using testing_sim::kCancel;
using testing_sim::kConfirmRepair;
using testing_sim::kDone;
using testing_sim::kMenuUninstall;
using testing_sim::kOpenAccessibility;
using testing_sim::kOpenInputMonitoring;
using testing_sim::kShowApplications;
using testing_sim::SimMac;
using testing_sim::ToolRun;

constexpr char kFont[] = "/Users/tester/Library/Fonts/Tesvar Sans.ttf";
constexpr char kDocument[] = "/Users/tester/Documents/notes.txt";
constexpr double kQuitTimeout = 10, kResetTimeout = 15;
// What a run may take beyond its waits, in the tool's clock: starting, the
// dialogs, the load of the other shards. At twenty times real time, 8 s is
// 0.4 s, over three times the slowest run that waits for nothing.
constexpr double kSlack = 8;

constexpr int kShardsPerScenario = 8;

struct Scenario {
  std::string name;
  bool uninstaller;  // Else the repair variant.
  bool running;      // Tesvar runs from the install path at the start.
  std::vector<std::string> answers;
  // How the Tesvar that runs at the start answers a quit request (the
  // stand-in's modes), and what the reset tool does.
  std::string app_mode = "quit";
  std::string reset_tool = "exit 0";
  std::map<std::string, std::optional<int>> reset_status = {
      {"Accessibility", 0}, {"ListenEvent", 0}};
  // Whether a second fault is put after each first one. A scenario whose
  // every run waits out a deadline by design takes its single faults only:
  // its pairs would cost a wait each, about 8,000 of them, and every pair
  // of faults runs in the scenarios it was made from.
  bool pairs = true;
};

std::vector<Scenario> MakeScenarios() {
  std::vector<Scenario> all;
  for (bool running : {false, true}) {
    const std::string state = running ? "running" : "not running";
    all.push_back({"repair, Done, Tesvar " + state,
                   false,
                   running,
                   {kConfirmRepair, kDone}});
    all.push_back({"repair, Open Tesvar & Accessibility, Tesvar " + state,
                   false,
                   running,
                   {kConfirmRepair, kOpenAccessibility, kDone}});
    all.push_back({"repair, Open Input Monitoring, Tesvar " + state,
                   false,
                   running,
                   {kConfirmRepair, kOpenInputMonitoring, kDone}});
    // The last dialog's first button: "Show Applications" where the move
    // failed (elsewhere no such button, and the dialog closes without one),
    // or "Done".
    const char* last = running ? kDone : kShowApplications;
    for (int toggles : {0, 1}) {
      all.push_back({std::string("uninstall, box ") +
                         (toggles ? "unticked" : "ticked") + ", Tesvar " +
                         state + ", then " +
                         (running ? "Done" : "Show Applications"),
                     true,
                     running,
                     {kMenuUninstall, ConfirmUninstall(toggles), last}});
    }
  }
  all.push_back({"Cancel at the menu", true, true, {kCancel}});
  all.push_back(
      {"Cancel at the repair's confirmation", false, true, {kCancel}});
  all.push_back({"Cancel at the uninstall's confirmation",
                 true,
                 true,
                 {kMenuUninstall, kCancel}});
  // Those that wait out a deadline by design: a Tesvar that does not quit,
  // and an Input Monitoring reset that never ends.
  Scenario stuck = {
      "repair, Tesvar does not quit", false, true, {kConfirmRepair, kDone}};
  stuck.app_mode = "ignore";
  stuck.pairs = false;
  all.push_back(stuck);
  Scenario hung = {
      "uninstall, box ticked, Input Monitoring's reset never "
      "ends",
      true,
      false,
      {kMenuUninstall, ConfirmUninstall(0), kDone}};
  hung.reset_tool = "[ \"$2\" = ListenEvent ] && exec sleep 1000\nexit 0";
  hung.reset_status["ListenEvent"] = std::nullopt;
  hung.pairs = false;
  all.push_back(hung);
  return all;
}

const std::vector<Scenario>& Scenarios() {
  static const std::vector<Scenario> all = MakeScenarios();
  return all;
}

// The tool, with no right to pass over permissions even when the test runs
// as root, so that a folder made unsearchable or unwritable refuses it as
// it refuses the user on a Mac.
std::vector<std::string> ToolCommand(const Scenario& scenario) {
  const std::string tool =
      ExecutableOf(scenario.uninstaller ? testing_sim::UninstallerBundle()
                                        : testing_sim::RepairBundle());
  if (geteuid() != 0) return {tool};
  return {"/usr/bin/setpriv", "--bounding-set",
          "-dac_override,-dac_read_search", "--", tool};
}

struct Outcome {
  ToolRun run;
  claims::World world;
};

Outcome RunScenario(const Scenario& scenario, const std::string& faults) {
  SimMac mac;
  // Every wait that runs out then costs a twentieth of its length, so that
  // every pair can be run; the tool's waits and bounds are its own.
  mac.CompressClock();
  mac.InstallTesvar();
  claims::MarkGenuine(mac);
  mac.WriteFile(kFont, "font");
  mac.WriteFile(kDocument, "notes");
  mac.WriteResetTool(scenario.reset_tool);
  claims::World world;
  world.reset_status = scenario.reset_status;
  if (scenario.running)
    world.initial = mac.StartApp(AppPath, scenario.app_mode);
  mac.SetAnswers(scenario.answers);
  const std::vector<std::string> command = ToolCommand(scenario);
  Outcome outcome;
  outcome.run = mac.Run(
      command[0], {command.begin() + 1, command.end()},
      {"TESVAR_SIM_FAULTS=trace" + (faults.empty() ? "" : "," + faults)}, 90);
  world.others_untouched =
      mac.ReadFile(kFont) == "font" && mac.ReadFile(kDocument) == "notes";
  outcome.world = claims::Observe(mac, outcome.run, world);
  return outcome;
}

// ---- Reading a run ---------------------------------------------------------

bool IsAlert(const Json& event, const char* title) {
  return M(event, "event") == "alert" && M(event, "title") == title;
}

bool Says(const Json& alert, const std::string& words) {
  return M(alert, "title").get<std::string>().find(words) !=
             std::string::npos ||
         M(alert, "text").get<std::string>().find(words) != std::string::npos;
}

// Every Tesvar from the install path that ran before events[at].
std::vector<pid_t> EverRunning(const Outcome& o, std::size_t at) {
  std::vector<pid_t> all;
  for (std::size_t i = 0; i <= at; ++i)
    for (pid_t pid : RunningAt(o.world, i))
      if (std::find(all.begin(), all.end(), pid) == all.end())
        all.push_back(pid);
  return all;
}

// The index of the last call of |operation| before events[at], or none.
std::optional<std::size_t> LastCallBefore(const std::vector<Json>& events,
                                          std::size_t at,
                                          const char* operation) {
  std::optional<std::size_t> last;
  for (std::size_t i = 0; i < at; ++i)
    if (IsCall(events[i], operation)) last = i;
  return last;
}

// ---- The promises ----------------------------------------------------------

struct Break {
  int promise;
  std::string what;
};

// The seconds the run took in the tool's clock, and the most it may take:
// the quit waits and the reset waits it made, and the slack. Promise 1's
// bound, in one place.
double SecondsTaken(const Outcome& o) { return o.run.seconds; }

double SecondsAllowed(const Outcome& o) {
  std::size_t quits = 0, resets = 0;
  for (const Json& event : o.run.events) {
    quits += IsCall(event, "Terminate");
    resets += M(event, "event") == "launch";
  }
  return kSlack + kQuitTimeout * static_cast<double>(quits) +
         kResetTimeout * static_cast<double>(resets);
}

void CheckBounds(const Outcome& o, std::vector<Break>* breaks) {
  const ToolRun& run = o.run;
  if (run.status != 0)
    breaks->push_back({1, "exit status " + std::to_string(run.status)});
  if (!run.out.empty()) breaks->push_back({1, "standard output: " + run.out});
  if (!run.err.empty()) breaks->push_back({1, "standard error: " + run.err});
  const double taken = SecondsTaken(o), allowed = SecondsAllowed(o);
  if (taken > allowed)
    breaks->push_back({1, "took " + std::to_string(taken) + " s, more than " +
                              std::to_string(allowed)});
}

void CheckConfirmations(const Outcome& o, std::vector<Break>* breaks) {
  bool repair_confirmed = false, uninstall_confirmed = false, ticked = false;
  for (const Json& event : o.run.events) {
    if (IsAlert(event, "Repair Tesvar keyboard access?") &&
        M(event, "result") == 1001)
      repair_confirmed = true;
    if (IsAlert(event, "Uninstall Tesvar?") && M(event, "result") == 1001) {
      uninstall_confirmed = true;
      ticked = M(event, "checkbox_state") == 1;
    }
    if (IsReset(event) && !repair_confirmed && !(uninstall_confirmed && ticked))
      breaks->push_back({2, "a reset ran without its job's confirmation"});
    if (IsMove(event) && !uninstall_confirmed)
      breaks->push_back({2, "a move without the uninstall's confirmation"});
  }
}

// Where the tool last asked what runs before events[at], when it asked
// after its last quit request: a look made before a quit says nothing of
// what runs once the quit is done. Empty when there is no such look.
std::optional<std::size_t> LastLookBefore(const std::vector<Json>& events,
                                          std::size_t at) {
  std::optional<std::size_t> look;
  for (std::size_t i = 0; i < at; ++i) {
    if (IsCall(events[i], "RunningApplicationsWithBundleIdentifier")) look = i;
    if (IsCall(events[i], "Terminate")) look.reset();
  }
  return look;
}

// A Tesvar started after the tool's last look before a reset or the move
// cannot be kept from running then: no look and reset, or look and move,
// can be made as one. The promise held is the weaker one: nothing is reset
// or moved while a Tesvar runs that ran at that look, or at all when the
// tool did not look again after asking Tesvar to quit.
void CheckNothingWhileRunning(const Outcome& o, std::vector<Break>* breaks) {
  const std::vector<Json>& events = o.run.events;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (!IsReset(events[i]) && !IsMove(events[i])) continue;
    const std::vector<pid_t> now = RunningAt(o.world, i);
    const std::optional<std::size_t> look = LastLookBefore(events, i);
    const std::vector<pid_t> at_look = look ? RunningAt(o.world, *look) : now;
    if (std::any_of(now.begin(), now.end(), [&at_look](pid_t pid) {
          return std::find(at_look.begin(), at_look.end(), pid) !=
                 at_look.end();
        }))
      breaks->push_back(
          {3, std::string(IsReset(events[i]) ? "a reset" : "the move") +
                  " while Tesvar from the install path ran"});
  }
}

void CheckQuitRequests(const Outcome& o, std::vector<Break>* breaks) {
  const std::vector<Json>& events = o.run.events;
  std::set<pid_t> asked;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (M(events[i], "event") != "app-terminate") continue;
    const pid_t pid = M(events[i], "pid").get<pid_t>();
    // A request logged for an instance that a change ended just before
    // reaches nothing: the simulated Mac sends it through a process
    // descriptor of that very process. It must still be one of Tesvar's.
    const std::vector<pid_t> ours = EverRunning(o, i);
    if (std::find(ours.begin(), ours.end(), pid) == ours.end())
      breaks->push_back({4, "a quit request to " + std::to_string(pid) +
                                ", no Tesvar from the install path"});
    if (!asked.insert(pid).second)
      breaks->push_back({4, "two quit requests to " + std::to_string(pid)});
  }
}

// Whether the installation check's test ran between events[from] and
// events[to] with none of its calls failed, on the genuine Tesvar.
bool TestPassedBetween(const Outcome& o, std::size_t from, std::size_t to) {
  const std::vector<Json>& events = o.run.events;
  static constexpr const char* kTest[] = {"OpenFolder",
                                          "URLByResolvingSymlinksInPath",
                                          "PathOfFolder", "IdentifierInFolder"};
  for (const char* operation : kTest) {
    const std::optional<std::size_t> call =
        LastCallBefore(events, to, operation);
    if (!call || *call < from || M(events[*call], "fails") != false)
      return false;
  }
  const std::optional<std::size_t> hold =
      LastCallBefore(events, to, "OpenFolder");
  return AtInstallPathAt(o.world, *hold) == "genuine";
}

void CheckOpens(const Outcome& o, std::vector<Break>* breaks) {
  const std::vector<Json>& events = o.run.events;
  std::size_t press = 0;  // The last dialog closed: the press.
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (M(events[i], "event") == "alert") press = i;
    if (M(events[i], "event") != "open-app" || M(events[i], "path") != AppPath)
      continue;
    const std::string there = AtInstallPathAt(o.world, i);
    if (!TestPassedBetween(o, press, i))
      breaks->push_back(
          {5, "opened the install path without a test passed at that press"});
    else if (there != "genuine")
      breaks->push_back({5, "opened the install path with " + there +
                                " put there after the test"});
  }
}

// Whether a change put something else at the install path after the
// installation check's test took hold of the item there (OpenFolder) and
// before events[at]. No move and no open can be made on the condition that
// the item is the one tested: what was put there may be moved, or opened.
// The promise held then is the weaker one: the result does not say that
// Tesvar was removed (the claims).
bool ReplacedSinceTheTest(const std::vector<Json>& events, std::size_t at) {
  const std::optional<std::size_t> test =
      LastCallBefore(events, at, "OpenFolder");
  if (!test) return false;
  for (std::size_t i = *test; i < at; ++i)
    if (IsChange(events[i], "other-app") || IsChange(events[i], "link") ||
        IsChange(events[i], "app-removed"))
      return true;
  return false;
}

void CheckWhatMoved(const Outcome& o, std::vector<Break>* breaks) {
  const std::vector<Json>& events = o.run.events;
  bool replaced = false;
  for (std::size_t i = 0; i < events.size(); ++i)
    replaced |=
        M(events[i], "event") == "trash" && ReplacedSinceTheTest(events, i);
  for (const std::string& what : o.world.bin)
    if (what != "genuine" && !replaced)
      breaks->push_back({6, what + " was moved to the Bin"});
  if (o.world.bin.size() > 1)
    breaks->push_back({6, "more than one item was moved"});
  if (!o.world.others_untouched)
    breaks->push_back({6, "the font or the document changed"});
}

// Whether |alert| is the failed move's dialog, which says nothing of the
// approvals whatever the resets gave.
bool IsFailedMove(const Json& alert) {
  return IsAlert(alert, "Tesvar was not removed") &&
         M(alert, "text")
             .get<std::string>()
             .starts_with("macOS could not move the app to the Bin.");
}

// Once a reset or the move has been made, the last dialog says so: a reset
// ran, and the last dialog says what the resets did, whatever ends the job,
// but for the failed move's dialog, which never mentions the approvals.
void CheckClosingDialog(const Outcome& o, std::vector<Break>* breaks) {
  const std::vector<Json>& events = o.run.events;
  std::optional<std::size_t> last_change, last_alert;
  bool reset = false;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (IsReset(events[i]) || IsMove(events[i])) last_change = i;
    reset |= IsReset(events[i]);
    if (M(events[i], "event") == "alert") last_alert = i;
  }
  if (!last_change) return;
  // A dialog that cannot be shown cannot say anything: then only what was
  // shown is held to its words (a weaker promise).
  if (!last_alert || *last_alert < *last_change) {
    if (!Failed(events, "RunModal"))
      breaks->push_back({7, "no dialog after the last change"});
    return;
  }
  const Json& closing = events[*last_alert];
  if (IsFailedMove(closing)) {
    if (Says(closing, "approvals") || Says(closing, "reset"))
      breaks->push_back({7, "the failed move's dialog speaks of the resets"});
    return;
  }
  if (reset && (!Says(closing, "reset") ||
                Says(closing, "Nothing was removed or reset")))
    breaks->push_back({7, "a reset ran, and the last dialog (\"" +
                              M(closing, "title").get<std::string>() +
                              "\") does not say so"});
}

// Every claim of every dialog shown holds, and every dialog is one of the
// claims table's.
void CheckClaims(const Outcome& o, std::vector<Break>* breaks) {
  for (const claims::Broken& b : claims::BrokenClaims(o.world))
    breaks->push_back({8, "claim \"" + b.claim + "\" broken by " + b.dialog});
}

// The job follows the tool's own bundle: one that cannot be made offers no
// job, since the variant cannot be told; one whose identifier cannot be read
// is the repair variant, as a bundle without an identifier is.
void CheckVariant(const Outcome& o, std::vector<Break>* breaks) {
  const std::vector<Json>& events = o.run.events;
  std::optional<std::size_t> first_alert;
  for (std::size_t i = 0; i < events.size() && !first_alert; ++i)
    if (M(events[i], "event") == "alert") first_alert = i;
  if (Failed(events, "MainBundle")) {
    if (first_alert)
      breaks->push_back({9,
                         "a job offered by a tool whose own bundle could "
                         "not be made"});
    return;
  }
  if (Failed(events, "BundleIdentifier") && first_alert &&
      !IsAlert(events[*first_alert], "Repair Tesvar keyboard access?"))
    breaks->push_back({9,
                       "a tool that could not read its own identifier "
                       "showed \"" +
                           M(events[*first_alert], "title").get<std::string>() +
                           "\" first, not the repair's confirmation"});
}

std::vector<Break> BrokenPromises(const Outcome& o) {
  std::vector<Break> breaks;
  CheckBounds(o, &breaks);
  CheckConfirmations(o, &breaks);
  CheckNothingWhileRunning(o, &breaks);
  CheckQuitRequests(o, &breaks);
  CheckOpens(o, &breaks);
  CheckWhatMoved(o, &breaks);
  CheckClosingDialog(o, &breaks);
  CheckClaims(o, &breaks);
  CheckVariant(o, &breaks);
  return breaks;
}

// ---- The faults ------------------------------------------------------------

// A call of the traced run: its operation and number, and where its event
// stands in the log.
struct Call {
  std::string operation;
  long number;
  std::size_t at;
  std::string Name() const { return operation + "@" + std::to_string(number); }
};

std::vector<Call> CallsOf(const ToolRun& run) {
  std::vector<Call> calls;
  for (std::size_t i = 0; i < run.events.size(); ++i)
    if (M(run.events[i], "event") == "call")
      calls.push_back({M(run.events[i], "operation").get<std::string>(),
                       M(run.events[i], "number").get<long>(), i});
  return calls;
}

// The faults that apply at |call|: its failure, its failure from then on
// (also where the traced run made no later call: a fault can lead the tool
// to make more), and each change made just before it.
std::vector<std::string> FaultsAt(const Call& call) {
  std::vector<std::string> faults = {call.Name() + ":fail",
                                     call.Name() + "+:fail"};
  for (const sim::Change& change : sim::Changes())
    faults.push_back(call.Name() + ":change=" + std::string(change.name));
  return faults;
}

std::vector<std::string> SingleFaults(const std::vector<Call>& calls) {
  std::vector<std::string> faults;
  for (const Call& call : calls)
    for (std::string& fault : FaultsAt(call)) faults.push_back(fault);
  return faults;
}

// The kind of a fault, for the counts: "fail", "fail onward" or the change.
std::string KindOf(const std::string& fault) {
  if (fault.ends_with("+:fail")) return "fail from call N on";
  if (fault.ends_with(":fail")) return "fail";
  return fault.substr(fault.find('=') + 1);
}

// Whether the install path holds nothing at all (no item, not even a link
// that leads nowhere) when events[at] happens.
bool InstallPathEmptyAt(const std::vector<Json>& events, std::size_t at) {
  bool empty = false;
  for (std::size_t i = 0; i < at; ++i) {
    if (IsChange(events[i], "app-removed")) empty = true;
    if (IsChange(events[i], "other-app") || IsChange(events[i], "link"))
      empty = false;
    if (IsMove(events[i]) && M(events[i], "path") == AppPath) empty = true;
  }
  return empty;
}

// Whether the change |change|, made just before events[at] of |first|'s
// run, would leave the Mac as it is: nothing to put aside, no Tesvar to
// start or end, a permission already taken away. Then |first|'s own run
// stands for the pair.
bool ChangesNothing(const Outcome& first, std::size_t at,
                    const std::string& change) {
  const std::vector<Json>& events = first.run.events;
  auto made_before = [&](const char* name) {
    for (std::size_t i = 0; i < at; ++i)
      if (IsChange(events[i], name)) return true;
    return false;
  };
  if (change == "app-removed") return InstallPathEmptyAt(events, at);
  // Nothing to start: no item, a link that leads nowhere, or the other app,
  // which has no executable.
  if (change == "tesvar-started") {
    const std::string there = AtInstallPathAt(first.world, at);
    return there == "nothing" || there == "another app";
  }
  if (change == "tesvar-ended")
    return !first.world.initial && !made_before("tesvar-started");
  if (change == "applications-unsearchable" || change == "bin-unwritable")
    return made_before(change.c_str());
  return false;
}

// The second faults to pair with |first|, from its own run: every fault at
// each call that came after the first fault's call, and a failure of that
// very call after a change made just before it. Left out, as |first|'s run
// or a single fault's stands for them: a failure of a call that |first|
// already fails from its call on; a change that would change nothing there;
// and every pair of a first change that was not made (its run is the
// scenario's own, so each pair is a single fault).
std::vector<std::string> SecondFaults(const std::string& first,
                                      const Outcome& first_run) {
  const std::vector<Json>& events = first_run.run.events;
  const std::string at = first.substr(0, first.find(':'));
  const bool onward = at.ends_with('+');
  const std::string first_call = onward ? at.substr(0, at.size() - 1) : at;
  const std::string operation = first_call.substr(0, first_call.find('@'));
  const bool change = first.find(":change=") != std::string::npos;
  const std::vector<Call> calls = CallsOf(first_run.run);
  std::optional<std::size_t> from;
  for (std::size_t i = 0; i < calls.size() && !from; ++i)
    if (calls[i].Name() == first_call) from = i;
  if (!from) return {};
  if (change) {
    bool made = false;
    for (std::size_t i = 0; i < calls[*from].at; ++i)
      made |= M(events[i], "event") == "change" && M(events[i], "made") == true;
    if (!made) return {};
  }
  std::vector<std::string> seconds;
  if (change) seconds.push_back(first_call + ":fail");
  for (std::size_t i = *from + 1; i < calls.size(); ++i) {
    const Call& call = calls[i];
    // The first change's own events come before its call: where a later
    // call's changes would be made is just before that call's event.
    std::size_t before = call.at;
    while (before > 0 && M(events[before - 1], "event") == "change") --before;
    for (const std::string& fault : FaultsAt(call)) {
      const bool fails = fault.find(":change=") == std::string::npos;
      if (fails && onward && call.operation == operation) continue;
      if (!fails &&
          ChangesNothing(first_run, before, fault.substr(fault.find('=') + 1)))
        continue;
      seconds.push_back(fault);
    }
  }
  return seconds;
}

// ---- Weaker promises ------------------------------------------------------

// Where a fault makes a promise impossible to keep, a run that breaks only
// that promise in that case is counted and said, not failed. Each entry: a
// promise, and a part of a fault's text that the run's faults must hold.
struct KnownBreak {
  int promise;
  std::string break_begins;  // How the break's words begin.
  std::string fault_holds;   // Part of one of the run's faults; "" for any.
  std::string why;
};

const std::vector<KnownBreak>& KnownBreaks() {
  // What the platform leaves open, and no change to the tool can close: the
  // open goes by path, and LaunchServices resolves that path after the
  // tool's last look, so a change made at the open call itself is opened.
  static const std::vector<KnownBreak> known = {
      {5, "opened the install path with ", "OpenApplicationAtURL@",
       "\"Open Tesvar & Accessibility\" asks the folder it holds right "
       "before the open, which goes by path: what is put there at the open "
       "call itself is opened"},
  };
  return known;
}

// The entry of KnownBreaks that |b| is, or null.
const KnownBreak* Known(const Break& b,
                        const std::vector<std::string>& faults) {
  for (const KnownBreak& known : KnownBreaks()) {
    if (known.promise != b.promise || !b.what.starts_with(known.break_begins))
      continue;
    if (known.fault_holds.empty()) return &known;
    for (const std::string& fault : faults)
      if (fault.find(known.fault_holds) != std::string::npos) return &known;
  }
  return nullptr;
}

// ---- The runs --------------------------------------------------------------

std::string Joined(const std::vector<std::string>& faults) {
  std::string text;
  for (const std::string& fault : faults)
    text += (text.empty() ? "" : ",") + fault;
  return text;
}

// The scenarios to run: those whose name holds TESVAR_SWEEP_SCENARIO, or
// all.
bool Chosen(const Scenario& scenario) {
  const char* words = getenv("TESVAR_SWEEP_SCENARIO");
  return !words || !*words || scenario.name.find(words) != std::string::npos;
}

struct Tally {
  int runs = 0, known = 0;
  std::map<std::string, int> by_kind;
};

// Runs |faults| in |scenario| and fails the test for each promise broken,
// naming the scenario and the faults; the outcome, for the pairs.
Outcome RunAndCheck(const Scenario& scenario,
                    const std::vector<std::string>& faults, Tally* tally) {
  Outcome outcome = RunScenario(scenario, Joined(faults));
  ++tally->runs;
  for (const std::string& fault : faults) ++tally->by_kind[KindOf(fault)];
  std::vector<Break> breaks = BrokenPromises(outcome);
  // A run slowed by the load of the other shards is made once more: a wait
  // beyond its deadline takes as long again, a stall of the machine does
  // not.
  if (std::any_of(breaks.begin(), breaks.end(),
                  [](const Break& b) { return b.what.starts_with("took "); })) {
    std::cout << "made again, as it took " << SecondsTaken(outcome)
              << " s: " << scenario.name << "; " << Joined(faults) << "\n";
    outcome = RunScenario(scenario, Joined(faults));
    breaks = BrokenPromises(outcome);
  }
  for (const Break& b : breaks) {
    if (const KnownBreak* entry = Known(b, faults)) {
      ++tally->known;
      // Said, one line each, so that the list can be read off a run.
      std::cout << "known break, promise " << b.promise << " (" << entry->why
                << "): " << b.what << "; " << scenario.name << "; "
                << Joined(faults) << "\n";
      continue;
    }
    ADD_FAILURE() << "promise " << b.promise << " broken: " << b.what
                  << "\n  scenario: " << scenario.name << "\n  faults: "
                  << (faults.empty() ? "none" : Joined(faults))
                  << "\n  dialogs: "
                  << testing::PrintToString(outcome.run.AlertTitles());
  }
  return outcome;
}

// Part |part| of |scenario|: its traced run, every |part|-th single fault
// from there, and every pair whose first fault is one of those (unless the
// scenario takes single faults only).
void RunPart(const Scenario& scenario, int part, int shard) {
  Tally tally;
  // Each part learns the scenario's calls from its own traced run; the
  // first part alone holds that run to the promises, so that a break is
  // said once.
  const Outcome baseline =
      part == 0 ? RunAndCheck(scenario, {}, &tally) : RunScenario(scenario, "");
  const std::vector<std::string> singles = SingleFaults(CallsOf(baseline.run));
  for (std::size_t i = static_cast<std::size_t>(part); i < singles.size();
       i += kShardsPerScenario) {
    const std::string& first = singles[i];
    const Outcome first_run = RunAndCheck(scenario, {first}, &tally);
    if (!scenario.pairs) continue;
    for (const std::string& second : SecondFaults(first, first_run))
      RunAndCheck(scenario, {first, second}, &tally);
  }
  std::string counts;
  for (const auto& [kind, count] : tally.by_kind)
    counts += " " + kind + "=" + std::to_string(count);
  std::cout << "shard " << shard << ": " << tally.runs << " runs; "
            << scenario.name << ", part " << part << ";" << counts
            << "; known breaks: " << tally.known << "\n";
}

class Pairs : public testing::TestWithParam<int> {};

TEST_P(Pairs, Hold) {
  const Scenario& scenario =
      Scenarios()[static_cast<std::size_t>(GetParam() / kShardsPerScenario)];
  if (!Chosen(scenario))
    GTEST_SKIP() << "TESVAR_SWEEP_SCENARIO leaves out " << scenario.name;
  RunPart(scenario, GetParam() % kShardsPerScenario, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Sweep, Pairs,
    testing::Range(0, static_cast<int>(MakeScenarios().size()) *
                          kShardsPerScenario));

}  // namespace
