// The sweep: every failure the Mac can give, and every change to the Mac
// that can come between two calls, at every call of both jobs, with what the
// tool promises checked after each run. Each scenario is run once with
// tracing on to learn its seam calls; then once for each single fault at
// each of those calls; then a seeded sample of double faults. The faults are
// made by the simulated Mac's fault switch (TESVAR_SIM_FAULTS).
//
// The runs are split into shards, each a test of its own, so that CTest
// runs them side by side: Sweep/Singles.Hold/N and Sweep/Doubles.Hold/N.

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
#include <random>
#include <set>
#include <string>
#include <vector>

#include "answers.h"
#include "platform/sim/faults.h"
#include "sim_mac.h"

namespace {

namespace fs = std::filesystem;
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
using testing_sim::SimMac;
using testing_sim::ToolRun;

constexpr char kApp[] = "/Applications/Tesvar.app";
constexpr char kMarker[] = "/Applications/Tesvar.app/Contents/Resources/mark";
constexpr char kFont[] = "/Users/tester/Library/Fonts/Tesvar Sans.ttf";
constexpr char kDocument[] = "/Users/tester/Documents/notes.txt";
constexpr double kQuitTimeout = 10, kResetTimeout = 15;
// What a run may take beyond its waits: starting, the dialogs, the load of
// the other shards.
constexpr double kSlack = 4;

constexpr int kSingleShards = 24;
constexpr int kDoubleShards = 6;
constexpr int kDoubles = 330;
constexpr unsigned kDefaultSeed = 20261221;

struct Scenario {
  std::string name;
  bool uninstaller;  // Else the repair variant.
  bool running;      // Tesvar runs from the install path at the start.
  std::vector<std::string> answers;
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
    for (int toggles : {0, 1}) {
      all.push_back({std::string("uninstall, box ") +
                         (toggles ? "unticked" : "ticked") + ", Tesvar " +
                         state,
                     true,
                     running,
                     {kMenuUninstall, ConfirmUninstall(toggles), kDone}});
    }
  }
  all.push_back({"Cancel at the menu", true, true, {kCancel}});
  all.push_back(
      {"Cancel at the repair's confirmation", false, true, {kCancel}});
  all.push_back({"Cancel at the uninstall's confirmation",
                 true,
                 true,
                 {kMenuUninstall, kCancel}});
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
  pid_t initial = 0;  // The Tesvar that ran at the start, or 0.
  bool initial_alive_at_end = false;
  std::vector<std::string> bin;  // What is in the Bin, each as "what".
  bool genuine_in_bin = false;
  bool others_untouched = false;
};

// "genuine" for the Tesvar that was installed at the start, reached without
// a link; otherwise what the item is.
std::string WhatIs(const std::string& host) {
  struct stat st;
  if (lstat(host.c_str(), &st) != 0) return "nothing";
  if (S_ISLNK(st.st_mode)) return "a link";
  std::ifstream mark(host + "/Contents/Resources/mark");
  std::string text;
  std::getline(mark, text);
  return text == "genuine" ? "genuine" : "another item";
}

Outcome RunScenario(const Scenario& scenario, const std::string& faults) {
  SimMac mac;
  mac.InstallTesvar();
  mac.WriteFile(kMarker, "genuine");
  mac.WriteFile(kFont, "font");
  mac.WriteFile(kDocument, "notes");
  mac.WriteResetTool("exit 0");
  Outcome outcome;
  if (scenario.running) outcome.initial = mac.StartApp(kApp);
  mac.SetAnswers(scenario.answers);
  const std::vector<std::string> command = ToolCommand(scenario);
  outcome.run = mac.Run(
      command[0], {command.begin() + 1, command.end()},
      {"TESVAR_SIM_FAULTS=trace" + (faults.empty() ? "" : "," + faults)}, 90);
  if (outcome.initial)
    outcome.initial_alive_at_end = SimMac::IsAlive(outcome.initial);
  std::error_code error;
  for (const auto& item : fs::directory_iterator(mac.Host(kBin), error)) {
    const std::string what = WhatIs(item.path());
    outcome.bin.push_back(what);
    outcome.genuine_in_bin |= what == "genuine";
  }
  outcome.others_untouched =
      mac.ReadFile(kFont) == "font" && mac.ReadFile(kDocument) == "notes";
  return outcome;
}

// ---- Reading a run ---------------------------------------------------------

// The member |name| of |event|, null when it has none.
const Json& M(const Json& event, const char* name) {
  static const Json null;
  if (!event.is_object()) return null;
  const auto found = event.find(name);
  return found == event.end() ? null : *found;
}

bool IsReset(const Json& event) {
  return M(event, "event") == "launch" && M(event, "started") == true &&
         M(event, "path") == "/usr/bin/tccutil";
}

bool IsMove(const Json& event) {
  return M(event, "event") == "trash" && M(event, "moved") == true;
}

bool IsChange(const Json& event, const char* change) {
  return M(event, "event") == "change" && M(event, "change") == change &&
         M(event, "made") == true;
}

bool IsAlert(const Json& event, const char* title) {
  return M(event, "event") == "alert" && M(event, "title") == title;
}

bool Says(const Json& alert, const std::string& words) {
  return M(alert, "title").get<std::string>().find(words) !=
             std::string::npos ||
         M(alert, "text").get<std::string>().find(words) != std::string::npos;
}

// The instances of Tesvar from the install path that ran when events[at]
// happened: the one that ran at the start, and those that a change started
// (not through a link put at the install path), until a change ended them
// or, asked to quit, they are seen gone at the end.
std::vector<pid_t> RunningAt(const Outcome& outcome, std::size_t at) {
  const std::vector<Json>& events = outcome.run.events;
  std::vector<pid_t> running;
  if (outcome.initial) running.push_back(outcome.initial);
  bool linked = false;
  for (std::size_t i = 0; i < at; ++i) {
    const Json& event = events[i];
    if (IsChange(event, "link")) linked = true;
    if (IsChange(event, "other-app") || IsChange(event, "app-removed"))
      linked = false;
    if (IsChange(event, "tesvar-started") && !linked)
      running.push_back(M(event, "pid").get<pid_t>());
    const bool ended = IsChange(event, "tesvar-ended");
    const bool asked = M(event, "event") == "app-terminate";
    if (!ended && !asked) continue;
    const pid_t pid = M(event, "pid").get<pid_t>();
    if (asked && pid == outcome.initial && outcome.initial_alive_at_end)
      continue;
    std::erase(running, pid);
  }
  return running;
}

// Every Tesvar from the install path that ran before events[at].
std::vector<pid_t> EverRunning(const Outcome& outcome, std::size_t at) {
  std::vector<pid_t> all;
  for (std::size_t i = 0; i <= at; ++i)
    for (pid_t pid : RunningAt(outcome, i))
      if (std::find(all.begin(), all.end(), pid) == all.end())
        all.push_back(pid);
  return all;
}

// What was at the install path when events[at] happened: "genuine" until a
// change put something else there.
std::string AtInstallPathAt(const std::vector<Json>& events, std::size_t at) {
  std::string there = "genuine";
  for (std::size_t i = 0; i < at; ++i) {
    if (IsChange(events[i], "other-app")) there = "another app";
    if (IsChange(events[i], "app-removed")) there = "nothing";
    // A link put in place of nothing leads nowhere: nothing is there.
    if (IsChange(events[i], "link") && there != "nothing") there = "a link";
    if (IsMove(events[i])) there = "nothing";
  }
  return there;
}

// Whether the call |operation| failed in this run.
bool Failed(const std::vector<Json>& events, const char* operation) {
  return std::any_of(events.begin(), events.end(), [&](const Json& event) {
    return M(event, "event") == "call" && M(event, "operation") == operation &&
           M(event, "fails") == true;
  });
}

// The index of the last call of |operation| before events[at], or none.
std::optional<std::size_t> LastCallBefore(const std::vector<Json>& events,
                                          std::size_t at,
                                          const char* operation) {
  std::optional<std::size_t> last;
  for (std::size_t i = 0; i < at; ++i)
    if (M(events[i], "event") == "call" &&
        M(events[i], "operation") == operation)
      last = i;
  return last;
}

// ---- The promises ----------------------------------------------------------

struct Break {
  int promise;
  std::string what;
};

void CheckBounds(const Outcome& o, std::vector<Break>* breaks) {
  const ToolRun& run = o.run;
  if (run.status != 0)
    breaks->push_back({1, "exit status " + std::to_string(run.status)});
  if (!run.out.empty()) breaks->push_back({1, "standard output: " + run.out});
  if (!run.err.empty()) breaks->push_back({1, "standard error: " + run.err});
  std::size_t quits = 0, resets = 0;
  for (const Json& event : run.events) {
    quits +=
        M(event, "event") == "call" && M(event, "operation") == "Terminate";
    resets += M(event, "event") == "launch";
  }
  const double bound = kSlack + kQuitTimeout * static_cast<double>(quits) +
                       kResetTimeout * static_cast<double>(resets);
  if (run.seconds > bound)
    breaks->push_back({1, "took " + std::to_string(run.seconds) +
                              " s, more than " + std::to_string(bound)});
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
    if (M(events[i], "event") != "call") continue;
    if (M(events[i], "operation") == "RunningApplicationsWithBundleIdentifier")
      look = i;
    if (M(events[i], "operation") == "Terminate") look.reset();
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
    const std::vector<pid_t> now = RunningAt(o, i);
    const std::optional<std::size_t> look = LastLookBefore(events, i);
    const std::vector<pid_t> at_look = look ? RunningAt(o, *look) : now;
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
bool TestPassedBetween(const std::vector<Json>& events, std::size_t from,
                       std::size_t to) {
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
  return AtInstallPathAt(events, *hold) == "genuine";
}

void CheckOpens(const Outcome& o, std::vector<Break>* breaks) {
  const std::vector<Json>& events = o.run.events;
  std::size_t press = 0;  // The last dialog closed: the press.
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (M(events[i], "event") == "alert") press = i;
    if (M(events[i], "event") != "open-app" || M(events[i], "path") != kApp)
      continue;
    const std::string there = AtInstallPathAt(events, i);
    if (!TestPassedBetween(events, press, i))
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
// Tesvar was removed (promise 7).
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
  for (const std::string& what : o.bin)
    if (what != "genuine" && !replaced)
      breaks->push_back({6, what + " was moved to the Bin"});
  if (o.bin.size() > 1) breaks->push_back({6, "more than one item was moved"});
  if (!o.others_untouched)
    breaks->push_back({6, "the font or the document changed"});
}

// Whether the install path held nothing when the check first looked there,
// with nothing moved: the uninstall then reports the app as removed.
bool NothingInstalledAtTheCheck(const std::vector<Json>& events, bool moved) {
  for (std::size_t i = 0; i < events.size(); ++i)
    if (M(events[i], "event") == "call" &&
        M(events[i], "operation") == "ExistenceAtPath")
      return !moved && AtInstallPathAt(events, i) == "nothing" &&
             M(events[i], "fails") == false;
  return false;
}

void CheckDialogs(const Outcome& o, std::vector<Break>* breaks) {
  const std::vector<Json>& events = o.run.events;
  std::optional<std::size_t> last_change, last_alert, first_reset;
  bool moved = false;
  std::size_t resets = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (IsReset(events[i]) || IsMove(events[i])) last_change = i;
    if (IsReset(events[i])) {
      ++resets;
      if (!first_reset) first_reset = i;
    }
    moved |= IsMove(events[i]);
    if (M(events[i], "event") == "alert") last_alert = i;
  }
  const bool reset = resets > 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const Json& alert = events[i];
    if (M(alert, "event") != "alert") continue;
    // With nothing at the install path when the check looked, and nothing
    // moved, the app counts as removed: there was nothing to move.
    if ((Says(alert, "Tesvar removed") ||
         Says(alert, "App removed; permission cleanup incomplete")) &&
        !o.genuine_in_bin && !NothingInstalledAtTheCheck(events, moved))
      breaks->push_back({7, "\"" + M(alert, "title").get<std::string>() +
                                "\" with Tesvar not in the Bin"});
    if (Says(alert, "Tesvar was not removed") && o.genuine_in_bin)
      breaks->push_back({7, "\"Tesvar was not removed\" with it in the Bin"});
    // Every reset tool in this sweep exits 0: confirmed means that both ran
    // and neither's status was lost to a fault.
    if (Says(alert, "macOS confirmed") &&
        (resets != 2 || Failed(events, "TerminationStatus")))
      breaks->push_back(
          {7, "\"macOS confirmed\" without two confirmed resets"});
    if (Says(alert, "Nothing was removed or reset") && (reset || moved))
      breaks->push_back({7, "\"Nothing was removed or reset\" after a change"});
    if (Says(alert, "Keyboard permissions were left unchanged") && reset)
      breaks->push_back({7, "\"left unchanged\" after a reset"});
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
  if (reset && (!Says(closing, "reset") ||
                Says(closing, "Nothing was removed or reset")))
    breaks->push_back({7, "a reset ran, and the last dialog (\"" +
                              M(closing, "title").get<std::string>() +
                              "\") does not say so"});
}

std::vector<Break> BrokenPromises(const Outcome& o) {
  std::vector<Break> breaks;
  CheckBounds(o, &breaks);
  CheckConfirmations(o, &breaks);
  CheckNothingWhileRunning(o, &breaks);
  CheckQuitRequests(o, &breaks);
  CheckOpens(o, &breaks);
  CheckWhatMoved(o, &breaks);
  CheckDialogs(o, &breaks);
  return breaks;
}

// ---- The faults ------------------------------------------------------------

// The calls a scenario made, as "Operation@N", in order.
std::vector<std::string> CallsOf(const ToolRun& run) {
  std::vector<std::string> calls;
  for (const Json& event : run.events)
    if (M(event, "event") == "call")
      calls.push_back(M(event, "operation").get<std::string>() + "@" +
                      std::to_string(M(event, "number").get<long>()));
  return calls;
}

// Every single fault that applies at each call: its failure, its failure
// from then on (also where the traced run made no later call: a fault can
// lead the tool to make more), and each change made just before it.
std::vector<std::string> SingleFaults(const std::vector<std::string>& calls) {
  std::vector<std::string> faults;
  for (const std::string& call : calls) {
    faults.push_back(call + ":fail");
    faults.push_back(call + "+:fail");
    for (const sim::Change& change : sim::Changes())
      faults.push_back(call + ":change=" + std::string(change.name));
  }
  return faults;
}

// The kind of a fault, for the counts: "fail", "fail onward" or the change.
std::string KindOf(const std::string& fault) {
  if (fault.ends_with("+:fail")) return "fail from call N on";
  if (fault.ends_with(":fail")) return "fail";
  return fault.substr(fault.find('=') + 1);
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

struct Job {
  std::size_t scenario;
  std::vector<std::string> faults;
};

std::string Joined(const std::vector<std::string>& faults) {
  std::string text;
  for (const std::string& fault : faults)
    text += (text.empty() ? "" : ",") + fault;
  return text;
}

// The traced calls of each scenario, learnt once per process.
const std::vector<std::string>& CallsOfScenario(std::size_t index) {
  static std::map<std::size_t, std::vector<std::string>> calls;
  auto found = calls.find(index);
  if (found == calls.end()) {
    const Outcome baseline = RunScenario(Scenarios()[index], "");
    for (const Break& b : BrokenPromises(baseline))
      ADD_FAILURE() << Scenarios()[index].name << ", no fault: promise "
                    << b.promise << " broken: " << b.what;
    found = calls.emplace(index, CallsOf(baseline.run)).first;
  }
  return found->second;
}

// Whether the job's run waits out a quit deadline: a quit request that was
// never sent is waited for all the same.
bool WaitsOutAQuit(const Job& job) {
  return std::any_of(job.faults.begin(), job.faults.end(), [](const auto& f) {
    return f.starts_with("Terminate@") && f.ends_with(":fail");
  });
}

// The slow jobs first, so that the split over the shards spreads them.
std::vector<Job> SlowFirst(std::vector<Job> jobs) {
  std::stable_partition(jobs.begin(), jobs.end(), WaitsOutAQuit);
  return jobs;
}

std::vector<Job> SingleJobs() {
  std::vector<Job> jobs;
  for (std::size_t s = 0; s < Scenarios().size(); ++s)
    for (const std::string& fault : SingleFaults(CallsOfScenario(s)))
      jobs.push_back({s, {fault}});
  return SlowFirst(std::move(jobs));
}

unsigned Seed() {
  const char* seed = getenv("TESVAR_SWEEP_SEED");
  return seed && *seed ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10))
                       : kDefaultSeed;
}

std::vector<Job> DoubleJobs() {
  std::mt19937 random(Seed());
  std::vector<Job> jobs;
  const std::size_t scenarios = Scenarios().size();
  while (jobs.size() < kDoubles) {
    const std::size_t s = random() % scenarios;
    const std::vector<std::string> singles = SingleFaults(CallsOfScenario(s));
    if (singles.size() < 2) continue;
    const std::size_t first = random() % singles.size();
    const std::size_t second = random() % singles.size();
    if (first == second) continue;
    jobs.push_back({s, {singles[first], singles[second]}});
  }
  return SlowFirst(std::move(jobs));
}

// Runs the jobs of this shard; fails the test for each promise broken,
// naming the scenario and the faults, and counts the runs by fault kind.
void RunShard(const std::vector<Job>& jobs, int shard, int shards,
              const std::string& seed_note) {
  std::map<std::string, int> by_kind;
  int known = 0, runs = 0;
  for (std::size_t i = static_cast<std::size_t>(shard); i < jobs.size();
       i += static_cast<std::size_t>(shards)) {
    const Job& job = jobs[i];
    const Scenario& scenario = Scenarios()[job.scenario];
    const Outcome outcome = RunScenario(scenario, Joined(job.faults));
    ++runs;
    for (const std::string& fault : job.faults) ++by_kind[KindOf(fault)];
    for (const Break& b : BrokenPromises(outcome)) {
      if (const KnownBreak* entry = Known(b, job.faults)) {
        ++known;
        // Said, one line each, so that the list can be read off a run.
        std::cout << "known break, promise " << b.promise << " (" << entry->why
                  << "): " << b.what << "; " << scenario.name << "; "
                  << Joined(job.faults) << seed_note << "\n";
        continue;
      }
      ADD_FAILURE() << "promise " << b.promise << " broken: " << b.what
                    << "\n  scenario: " << scenario.name
                    << "\n  faults: " << Joined(job.faults) << seed_note
                    << "\n  dialogs: "
                    << testing::PrintToString(outcome.run.AlertTitles());
    }
  }
  std::string counts;
  for (const auto& [kind, count] : by_kind)
    counts += " " + kind + "=" + std::to_string(count);
  std::cout << "shard " << shard << ": " << runs << " runs;" << counts
            << "; known breaks: " << known << seed_note << "\n";
}

class Singles : public testing::TestWithParam<int> {};
class Doubles : public testing::TestWithParam<int> {};

TEST_P(Singles, Hold) { RunShard(SingleJobs(), GetParam(), kSingleShards, ""); }

TEST_P(Doubles, Hold) {
  RunShard(DoubleJobs(), GetParam(), kDoubleShards,
           " (seed " + std::to_string(Seed()) + ")");
}

INSTANTIATE_TEST_SUITE_P(Sweep, Singles, testing::Range(0, kSingleShards));
INSTANTIATE_TEST_SUITE_P(Sweep, Doubles, testing::Range(0, kDoubleShards));

}  // namespace
