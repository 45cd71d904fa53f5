#include "claims.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/sim/process.h"

namespace claims {
namespace {

namespace fs = std::filesystem;

constexpr const char* kServices[] = {"Accessibility", "ListenEvent"};
// The calls with which the tool looks at the install path.
constexpr const char* kLooks[] = {"ExistenceAtPath", "OpenFolder",
                                  "URLByResolvingSymlinksInPath",
                                  "PathOfFolder", "IdentifierInFolder"};
// The calls with which it looks at what runs.
constexpr const char* kRunningLooks[] = {
    "RunningApplicationsWithBundleIdentifier", "BundleURL",
    "URLByResolvingSymlinksInPath", "ExistenceAtPath"};

bool Is(const Json& event, const char* kind) {
  return M(event, "event") == kind;
}

// The index where the changes made just before the call |operation| that
// comes last before events[at] begin: the world as the tool last saw it
// before that call. |at| itself without a traced call.
std::size_t BeforeChangesOf(const World& w, std::size_t at,
                            const char* operation) {
  std::optional<std::size_t> call;
  for (std::size_t i = 0; i < at && i < w.events.size(); ++i)
    if (IsCall(w.events[i], operation)) call = i;
  if (!call) return at;
  std::size_t i = *call;
  while (i > 0 && Is(w.events[i - 1], "change")) --i;
  return i;
}

bool AnyBefore(const World& w, std::size_t at,
               const std::function<bool(const Json&)>& test) {
  for (std::size_t i = 0; i < at && i < w.events.size(); ++i)
    if (test(w.events[i])) return true;
  return false;
}

bool AnyLookFailed(const World& w, std::size_t at,
                   const std::vector<const char*>& operations) {
  for (const char* operation : operations)
    if (Failed(w.events, operation, at)) return true;
  return false;
}

// ---- The claims ----------------------------------------------------------

bool NoResetRan(const World& w, const Shown& s) {
  return !AnyBefore(w, s.at, IsReset);
}

bool NothingMoved(const World& w, const Shown& s) {
  return !AnyBefore(w, s.at, IsMove);
}

bool NothingDoneYet(const World& w, const Shown& s) {
  return NoResetRan(w, s) && NothingMoved(w, s) &&
         !AnyBefore(w, s.at, [](const Json& e) {
           return Is(e, "app-terminate") || IsCall(e, "Terminate");
         });
}

// A reset was tried: a tccutil run was started, or asked to start.
bool AResetWasTried(const World& w, const Shown& s) {
  return AnyBefore(w, s.at, [](const Json& e) {
    return (Is(e, "launch") && M(e, "path") == "/usr/bin/tccutil") ||
           IsCall(e, "LaunchAndReturnError");
  });
}

// Every service's reset ran, was not stopped at its deadline, and exited
// 0, with its exit status read.
bool EveryResetConfirmed(const World& w, const Shown& s) {
  if (Failed(w.events, "TerminationStatus", s.at)) return false;
  for (const char* service : kServices) {
    std::optional<std::size_t> launch;
    for (std::size_t i = 0; i < s.at && i < w.events.size(); ++i)
      if (IsReset(w.events[i]) && M(w.events[i], "args").size() == 3 &&
          M(w.events[i], "args")[1] == service)
        launch = i;
    if (!launch) return false;
    const auto status = w.reset_status.find(service);
    if (status == w.reset_status.end() || status->second != 0) return false;
    for (std::size_t i = *launch + 1; i < s.at; ++i) {
      if (Is(w.events[i], "launch")) break;
      if (Is(w.events[i], "task-terminate")) return false;
    }
  }
  return true;
}

bool NotEveryResetConfirmed(const World& w, const Shown& s) {
  return AResetWasTried(w, s) && !EveryResetConfirmed(w, s);
}

bool GenuineInBin(const World& w, const Shown&) {
  return std::find(w.bin.begin(), w.bin.end(), "genuine") != w.bin.end();
}

// The installation check found nothing: its first look saw nothing there,
// and nothing was moved since.
bool NothingInstalledAtTheCheck(const World& w, const Shown& s) {
  if (AnyBefore(w, s.at, IsMove)) return false;
  for (std::size_t i = 0; i < s.at && i < w.events.size(); ++i)
    if (IsCall(w.events[i], "ExistenceAtPath"))
      return M(w.events[i], "fails") == false &&
             AtInstallPathAt(w, i) == "nothing";
  return w.at_start == "nothing";
}

bool TesvarRemoved(const World& w, const Shown& s) {
  return GenuineInBin(w, s) || NothingInstalledAtTheCheck(w, s);
}

bool TesvarNotInBin(const World& w, const Shown& s) {
  return !GenuineInBin(w, s);
}

bool MoveTriedAndFailed(const World& w, const Shown& s) {
  return Failed(w.events, "TrashItemAtURL", s.at) ||
         AnyBefore(w, s.at, [](const Json& e) {
           return Is(e, "trash") && M(e, "moved") == false;
         });
}

bool MoveReportedDone(const World& w, const Shown& s) {
  return AnyBefore(w, s.at, IsMove);
}

bool GenuineAtInstallPath(const World& w, const Shown& s) {
  return AtInstallPathAt(w, s.seen) == "genuine";
}

// What stands at the install path, as the tool last saw it, is not known
// to be the Tesvar that passed: something else is there, or a look failed.
bool NotKnownToBeTesvar(const World& w, const Shown& s) {
  return AtInstallPathAt(w, s.seen) != "genuine" ||
         AnyLookFailed(w, s.at, {std::begin(kLooks), std::end(kLooks)}) ||
         Failed(w.events, "TrashItemAtURL", s.at) ||
         AnyBefore(w, s.at, [](const Json& e) {
           return IsChange(e, "applications-unsearchable");
         });
}

// "Show Applications" selects the Tesvar that passed, or the install path
// with nothing there: each reveal that follows the dialog, as the world
// stood at the tool's last look before it.
bool RevealsOnlyTesvar(const World& w, const Shown& s) {
  for (std::size_t i = s.at + 1; i < w.events.size(); ++i) {
    if (Is(w.events[i], "alert")) break;
    if (!Is(w.events[i], "reveal")) continue;
    if (M(w.events[i], "paths") != Json::array({AppPath})) return false;
    const std::string there = AtInstallPathAt(
        w, BeforeChangesOf(w, i, "ActivateFileViewerSelectingURLs"));
    if (there != "genuine" && there != "nothing") return false;
  }
  return true;
}

// No force quit: what the tool asked of apps were polite requests, one to
// each instance, each to a Tesvar it knew (the seam has no forced quit, so
// this is what the log can show of it).
bool NoForceQuit(const World& w, const Shown& s) {
  std::set<pid_t> asked;
  for (std::size_t i = 0; i < s.at && i < w.events.size(); ++i) {
    if (!Is(w.events[i], "app-terminate")) continue;
    if (!asked.insert(M(w.events[i], "pid").get<pid_t>()).second) return false;
  }
  return true;
}

// "Tesvar did not finish closing": the last thing before the dialog was a
// quit request and its wait, with no look at what runs since, and the
// instance asked still ran afterwards (or the request did not reach it).
bool AskedAndStillRunning(const World& w, const Shown& s) {
  std::optional<std::size_t> request;
  for (std::size_t i = 0; i < s.at && i < w.events.size(); ++i)
    if (Is(w.events[i], "app-terminate") || IsCall(w.events[i], "Terminate"))
      request = i;
  if (!request) return false;
  for (std::size_t i = *request; i < s.at; ++i)
    if (IsCall(w.events[i], "RunningApplicationsWithBundleIdentifier"))
      return false;
  const Json& last = w.events[*request];
  if (IsCall(last, "Terminate")) return M(last, "fails") == true;
  if (M(last, "sent") == false) return true;
  const pid_t pid = M(last, "pid").get<pid_t>();
  // The wait makes no call that the fault switch counts, so a change that
  // ended the instance after the request came after its wait: it still ran
  // then.
  for (std::size_t i = *request; i < s.at && i < w.events.size(); ++i)
    if (IsChange(w.events[i], "tesvar-ended") && M(w.events[i], "pid") == pid)
      return true;
  return w.alive_at_end.contains(pid);
}

// "Tesvar may be running, and this helper did not ask it to quit": no
// Tesvar that ran at the tool's last look was asked, and one ran, or may
// have (a look at what runs failed, or a link stood at the install path).
bool MayRunUnasked(const World& w, const Shown& s) {
  const std::vector<pid_t> running = RunningAt(w, s.seen);
  for (pid_t pid : running)
    if (AnyBefore(w, s.at, [pid](const Json& e) {
          return Is(e, "app-terminate") && M(e, "pid") == pid;
        }))
      return false;
  return !running.empty() ||
         AnyLookFailed(w, s.at,
                       {std::begin(kRunningLooks), std::end(kRunningLooks)}) ||
         AnyBefore(w, s.at,
                   [](const Json& e) {
                     return IsChange(e, "link") ||
                            IsChange(e, "tesvar-started");
                   }) ||
         w.at_start != "genuine" || w.tesvar_unseen;
}

// "Tesvar was started while this helper reset its keyboard permissions, or
// the helper could not rule that out": resets ran, and a Tesvar runs or may.
bool StartedDuringTheResets(const World& w, const Shown& s) {
  return AResetWasTried(w, s) &&
         (!RunningAt(w, s.seen).empty() ||
          AnyLookFailed(w, s.at,
                        {std::begin(kRunningLooks), std::end(kRunningLooks)}) ||
          AnyBefore(w, s.at,
                    [](const Json& e) {
                      return IsChange(e, "tesvar-started") ||
                             IsChange(e, "link");
                    }) ||
          w.at_start != "genuine" || w.tesvar_unseen);
}

bool OtherItemInBin(const World& w, const Shown& s) {
  return MoveReportedDone(w, s) && !GenuineInBin(w, s) && !w.bin.empty();
}

bool OthersUntouched(const World& w, const Shown&) {
  return w.others_untouched;
}

// ---- The table ------------------------------------------------------------

const Claim kNothingDoneYet{"nothing was quit, reset or moved before it",
                            NothingDoneYet};
const Claim kNoReset{"no reset ran", NoResetRan};
const Claim kNothingMoved{"nothing was moved to the Bin", NothingMoved};
const Claim kConfirmed{"macOS confirmed every reset (each exited 0)",
                       EveryResetConfirmed};
const Claim kUnconfirmed{"a reset ran and not every one was confirmed",
                         NotEveryResetConfirmed};
const Claim kRemoved{"the Tesvar that passed the check is in the Bin",
                     TesvarRemoved};
const Claim kNotRemoved{"the Tesvar that passed the check is not in the Bin",
                        TesvarNotInBin};
const Claim kKept{"fonts, documents and account data were kept",
                  OthersUntouched};
const Claim kNoForceQuit{"no force quit was performed", NoForceQuit};

// What a dialog says of the resets, by what they gave.
enum class Resets { kKept, kReset, kUnconfirmed };

const char* ResetsSentence(Resets resets) {
  switch (resets) {
    case Resets::kKept:
      return "Keyboard permissions were left unchanged as selected.";
    case Resets::kReset:
      return "Tesvar's Accessibility and Input Monitoring approvals were "
             "reset: if you keep Tesvar, approve it again in System "
             "Settings.";
    case Resets::kUnconfirmed:
      return "Tesvar's keyboard-permission resets ran, but macOS did not "
             "confirm every one: if you keep Tesvar, remove its old entries "
             "in Accessibility and Input Monitoring and approve it again.";
  }
  return "";
}

Claim ResetsClaim(Resets resets) {
  switch (resets) {
    case Resets::kKept:
      return {"keyboard permissions were left unchanged: no reset ran",
              NoResetRan};
    case Resets::kReset:
      return {"the approvals were reset: every reset confirmed",
              EveryResetConfirmed};
    case Resets::kUnconfirmed:
      return {"the resets ran, and not every one was confirmed",
              NotEveryResetConfirmed};
  }
  return kNoReset;
}

constexpr char kPutItBack[] =
    " If Tesvar is still on this Mac, put it back at /Applications/Tesvar.app "
    "and run this helper again. Your account settings, fonts and documents "
    "have not been deleted.";

void AddTheUninstallsOwn(std::vector<Dialog>* all) {
  for (Resets resets : {Resets::kKept, Resets::kReset, Resets::kUnconfirmed}) {
    const std::string said = ResetsSentence(resets);
    all->push_back(
        {"Tesvar was not removed",
         "Nothing was moved to the Bin: when this helper came to move it, "
         "/Applications/Tesvar.app could not be confirmed as the expected "
         "Tesvar installation. Tesvar may have been moved or replaced while "
         "the helper ran. " +
             said + kPutItBack,
         {"Done"},
         {kNothingMoved,
          kNotRemoved,
          {"the item at the install path could not be confirmed as Tesvar",
           NotKnownToBeTesvar},
          ResetsClaim(resets),
          kKept}});
    all->push_back(
        {"Tesvar was not removed",
         "The item that macOS moved from /Applications/Tesvar.app to the Bin "
         "is not the Tesvar this helper checked: Tesvar was moved or "
         "replaced just before the move. Look in the Bin for what was moved, "
         "and drag it back if you need it. " +
             said + kPutItBack,
         {"Done"},
         {{"a move was made, and another item is in the Bin", OtherItemInBin},
          kNotRemoved,
          ResetsClaim(resets),
          kKept}});
    all->push_back(
        {"Removal could not be confirmed",
         "macOS reported that it moved /Applications/Tesvar.app to the Bin, "
         "but this helper could not confirm that what it moved is the Tesvar "
         "it checked. Look for Tesvar in the Bin; if it is not there, it was "
         "moved or replaced while this helper ran and is still on this Mac. " +
             said + " Fonts, documents and account data were kept.",
         {"Done"},
         {{"macOS reported a move to the Bin", MoveReportedDone},
          ResetsClaim(resets),
          kKept}});
    if (resets == Resets::kKept) continue;
    all->push_back(
        {"Quit Tesvar first",
         "Tesvar was started while this helper reset its keyboard "
         "permissions, or the helper could not rule that out, so "
         "/Applications/Tesvar.app was not moved to the Bin. " +
             said +
             " Save any text in its Converter, quit Tesvar, then run this "
             "helper again. No force quit was performed.",
         {"Done"},
         {{"resets ran, and a Tesvar runs or may run", StartedDuringTheResets},
          kNothingMoved,
          ResetsClaim(resets),
          kNoForceQuit}});
  }
}

std::vector<Dialog> MakeDialogs() {
  std::vector<Dialog> all = {
      {"Tesvar maintenance",
       "Choose permission repair if Tesvar remains installed but keyboard "
       "access is stuck. Choose uninstall to remove the installed app.",
       {"Cancel", "Repair keyboard permissions", "Uninstall Tesvar"},
       {kNothingDoneYet}},
      {"Repair Tesvar keyboard access?",
       "Save any unsaved Converter text first. This closes Tesvar and clears "
       "only its Accessibility and Input Monitoring approvals for your "
       "current Mac user. Other apps, fonts, documents and account data are "
       "not changed.\n\nAfterward you must approve /Applications/Tesvar.app "
       "again in System Settings. This helper cannot grant access for you.",
       {"Cancel", "Reset Tesvar permissions"},
       {kNothingDoneYet, kKept}},
      {"Uninstall Tesvar?",
       "Save any unsaved Converter text first. Tesvar will close and "
       "/Applications/Tesvar.app will move to the Bin. Your fonts, documents "
       "and account settings stay in place. Uninstalling does not cancel "
       "subscription billing or reset trial history.\n\nThe permission "
       "cleanup below applies only to Tesvar for your current Mac user. "
       "Other Mac users manage their own approvals.",
       {"Cancel", "Uninstall Tesvar"},
       {kNothingDoneYet, kKept}},
      {"Installation could not be verified",
       std::string("The app at /Applications/Tesvar.app is not the expected "
                   "Tesvar installation. Nothing was removed or reset. "
                   "Contact ") +
           SupportEmail + ".",
       {"Done"},
       {{"the item at the install path is not the Tesvar that passed, or "
         "could not be looked at",
         NotKnownToBeTesvar},
        kNoReset,
        kNothingMoved}},
      {"Quit Tesvar first",
       "Tesvar did not finish closing. Save any text in its Converter, quit "
       "Tesvar, then run this helper again. No force quit was performed.",
       {"Done"},
       {{"a quit request went to an instance that still ran after its wait",
         AskedAndStillRunning},
        kNoForceQuit,
        kNoReset,
        kNothingMoved}},
      {"Quit Tesvar first",
       "Tesvar may be running, and this helper did not ask it to quit: it was "
       "started again after the quit, or the helper could not tell what runs "
       "or where from. Save any text in its Converter, quit Tesvar, then run "
       "this helper again. Nothing was removed or reset. No force quit was "
       "performed.",
       {"Done"},
       {{"a Tesvar runs or may run, and none that ran was asked to quit",
         MayRunUnasked},
        kNoReset,
        kNothingMoved,
        kNoForceQuit}},
      {"Old Tesvar approvals were reset",
       "1. Open the installed Tesvar app once.\n2. In Accessibility (or "
       "Device Control), add /Applications/Tesvar.app and allow access.\n3. "
       "In Input Monitoring, add the same installed app and allow access.\n4. "
       "Quit and reopen Tesvar.\n\nIf an old enabled entry is still visible, "
       "close and reopen System Settings. Remove that Tesvar entry with the "
       "minus button where available, then add the installed copy. The "
       "existing switch alone is not a verification of working access.",
       {"Open Tesvar & Accessibility", "Open Input Monitoring", "Done"},
       {kConfirmed, kNothingMoved}},
      {"Permission repair needs another step",
       "macOS did not confirm every reset. In both permission panels, remove "
       "the old Tesvar entry with the minus button where available, then add "
       "/Applications/Tesvar.app again. If removal is unavailable, close and "
       "reopen System Settings. Contact support if it remains stuck.",
       {"Open Tesvar & Accessibility", "Open Input Monitoring", "Done"},
       {kUnconfirmed, kNothingMoved}},
      {"Tesvar removed",
       "Tesvar was removed and macOS confirmed its keyboard-permission "
       "resets. Close and reopen System Settings if an old entry remains "
       "visible. After reinstalling, approve the new installed copy again. "
       "Fonts, documents and account data were kept.",
       {"Done"},
       {kRemoved, kConfirmed, kKept}},
      {"App removed; permission cleanup incomplete",
       "The app was removed, but macOS did not confirm every permission "
       "reset. Before reinstalling, remove the old Tesvar entry in "
       "Accessibility and Input Monitoring where available. Close and reopen "
       "System Settings to refresh its list. Other apps and your documents "
       "were not changed.",
       {"Done"},
       {kRemoved, kUnconfirmed, kKept}},
      {"Tesvar removed",
       "Tesvar was removed. Keyboard permissions were left unchanged as "
       "selected. Fonts, documents and account data were kept.",
       {"Done"},
       {kRemoved, ResetsClaim(Resets::kKept), kKept}},
      {"Tesvar was not removed",
       "macOS could not move the app to the Bin. Quit Tesvar, then move "
       "/Applications/Tesvar.app to the Bin in Finder and approve the "
       "administrator prompt if requested. Your account settings, fonts and "
       "documents have not been deleted.",
       {"Show Applications", "Done"},
       {{"a move was tried and returned failure", MoveTriedAndFailed},
        {"the item at the install path is the Tesvar that passed",
         GenuineAtInstallPath},
        kNotRemoved,
        {"Show Applications selects the Tesvar that passed, or the install "
         "path with nothing there",
         RevealsOnlyTesvar},
        kKept}},
  };
  AddTheUninstallsOwn(&all);
  return all;
}

// Where |shown| first differs from |table|, for a message.
std::string Difference(const std::string& shown, const std::string& table) {
  std::size_t same = 0;
  while (same < shown.size() && same < table.size() &&
         shown[same] == table[same])
    ++same;
  const std::size_t from = same > 40 ? same - 40 : 0;
  return "after \"" + shown.substr(from, same - from) + "\" it shows \"" +
         shown.substr(same, 80) + "\" where the table has \"" +
         table.substr(same, 80) + "\"";
}

// Why an alert that matches no entry is not one of the table's.
std::string NotInTable(const Json& alert) {
  const std::string title = M(alert, "title").get<std::string>();
  const std::string text = M(alert, "text").get<std::string>();
  std::string nearest;
  std::size_t best = 0;
  for (const Dialog& d : Dialogs()) {
    if (d.title != title) continue;
    std::size_t same = 0;
    while (same < text.size() && same < d.text.size() &&
           text[same] == d.text[same])
      ++same;
    if (nearest.empty() || same > best) {
      best = same;
      nearest = d.text;
    }
  }
  if (nearest.empty()) return "\"" + title + "\", a title the table lacks";
  return "\"" + title + "\": its text " + Difference(text, nearest);
}

}  // namespace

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

bool IsCall(const Json& event, const char* operation) {
  return M(event, "event") == "call" && M(event, "operation") == operation;
}

bool Failed(const std::vector<Json>& events, const char* operation,
            std::size_t to) {
  for (std::size_t i = 0; i < to && i < events.size(); ++i)
    if (IsCall(events[i], operation) && M(events[i], "fails") == true)
      return true;
  return false;
}

std::string AtInstallPathAt(const World& w, std::size_t at) {
  std::string there = w.at_start;
  for (std::size_t i = 0; i < at && i < w.events.size(); ++i) {
    const Json& e = w.events[i];
    if (IsChange(e, "other-app")) there = "another app";
    if (IsChange(e, "app-removed")) there = "nothing";
    // A link put in place of nothing leads nowhere: nothing is there.
    if (IsChange(e, "link") && there != "nothing") there = "a link";
    if (IsMove(e) && M(e, "path") == AppPath) there = "nothing";
  }
  return there;
}

std::vector<pid_t> RunningAt(const World& w, std::size_t at) {
  std::vector<pid_t> running;
  if (w.initial) running.push_back(w.initial);
  bool linked = false;
  for (std::size_t i = 0; i < at && i < w.events.size(); ++i) {
    const Json& event = w.events[i];
    if (IsChange(event, "link")) linked = true;
    if (IsChange(event, "other-app") || IsChange(event, "app-removed"))
      linked = false;
    if (IsChange(event, "tesvar-started") && !linked)
      running.push_back(M(event, "pid").get<pid_t>());
    const bool ended = IsChange(event, "tesvar-ended");
    const bool asked = M(event, "event") == "app-terminate";
    if (!ended && !asked) continue;
    const pid_t pid = M(event, "pid").get<pid_t>();
    // One asked to quit that still ran at the end did not quit.
    if (asked && w.alive_at_end.contains(pid)) continue;
    std::erase(running, pid);
  }
  return running;
}

void MarkGenuine(const testing_sim::SimMac& mac, const std::string& bundle) {
  mac.WriteFile(bundle + "/Contents/Resources/mark", "genuine");
}

std::string WhatIs(const std::string& host) {
  struct stat st;
  if (lstat(host.c_str(), &st) != 0) return "nothing";
  if (S_ISLNK(st.st_mode)) return "a link";
  std::ifstream mark(host + "/Contents/Resources/mark");
  std::string text;
  std::getline(mark, text);
  return text == "genuine" ? "genuine" : "another item";
}

World Observe(const testing_sim::SimMac& mac, const testing_sim::ToolRun& run,
              World world, const std::string& bin) {
  world.events = run.events;
  std::set<pid_t> known;
  if (world.initial) known.insert(world.initial);
  for (const Json& e : run.events)
    if (IsChange(e, "tesvar-started") || Is(e, "app-terminate"))
      known.insert(M(e, "pid").get<pid_t>());
  // An app's check-in goes with its descriptors, a moment before its
  // process is gone, and the tool sees it end then: so an instance runs at
  // the end only while it is still checked in, as the tool would see it.
  std::set<pid_t> checked_in;
  if (const auto apps = sim::CheckedInAt(mac.Host("/"))) {
    for (const sim::CheckedIn& app : *apps) {
      checked_in.insert(app.pid);
      if (app.entry >= 0) close(app.entry);
    }
  }
  for (pid_t pid : known)
    if (pid > 0 && checked_in.contains(pid) &&
        testing_sim::SimMac::IsAlive(pid))
      world.alive_at_end.insert(pid);
  std::error_code error;
  for (const auto& item : fs::directory_iterator(mac.Host(bin), error))
    world.bin.push_back(WhatIs(item.path()));
  return world;
}

const std::vector<Dialog>& Dialogs() {
  static const std::vector<Dialog> all = MakeDialogs();
  return all;
}

std::vector<Broken> BrokenClaims(const World& w) {
  std::vector<Broken> broken;
  for (std::size_t i = 0; i < w.events.size(); ++i) {
    const Json& alert = w.events[i];
    if (!Is(alert, "alert")) continue;
    const std::string title = M(alert, "title").get<std::string>();
    const auto entry =
        std::find_if(Dialogs().begin(), Dialogs().end(), [&](const Dialog& d) {
          return d.title == title && d.text == M(alert, "text");
        });
    if (entry == Dialogs().end()) {
      broken.push_back(
          {"the dialog is one of the claims table's", NotInTable(alert)});
      continue;
    }
    if (M(alert, "buttons") != Json(entry->buttons))
      broken.push_back({"its buttons are the table's", "\"" + title + "\""});
    const Shown shown{i, BeforeChangesOf(w, i, "RunModal")};
    for (const Claim& claim : entry->claims)
      if (!claim.holds(w, shown))
        broken.push_back({claim.says, "\"" + title + "\""});
  }
  return broken;
}

void ExpectClaimsHold(const World& world, const std::string& context) {
  for (const Broken& b : BrokenClaims(world))
    ADD_FAILURE() << "claim broken: " << b.claim << "\n  dialog: " << b.dialog
                  << (context.empty() ? "" : "\n  " + context);
}

}  // namespace claims
