// What each dialog of the tool claims about the world, in one table: every
// title and text the tool can show, each with its buttons and the claims it
// makes, each claim a check on the event log and the simulated Mac after a
// run. The sweep and the end-to-end tests of the two jobs check every claim
// of every dialog shown; a dialog that is not in the table breaks a claim
// of its own.
#ifndef TESVAR_TESTS_CLAIMS_H_
#define TESVAR_TESTS_CLAIMS_H_

#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sim_mac.h"

namespace claims {

using testing_sim::Json;

// What a run left, as a test sees it after the run.
struct World {
  std::vector<Json> events;  // The run's event log (traced or not).
  // What was at the install path when the run began: "genuine" (the Tesvar
  // marked so, reached without a link), "another app", "a link" or
  // "nothing".
  std::string at_start = "genuine";
  // What is in the Bin after the run, each as WhatIs says.
  std::vector<std::string> bin;
  bool others_untouched = true;  // Fonts, documents, account data.
  pid_t initial = 0;             // The Tesvar that ran at the start, or 0.
  // Which of the Tesvars the run knew of (the initial one, those a change
  // started, those asked to quit) still ran after it.
  std::set<pid_t> alive_at_end;
  // The exit status the reset tool gives for each service; none for a run
  // that does not end by itself.
  std::map<std::string, std::optional<int>> reset_status = {
      {"Accessibility", 0}, {"ListenEvent", 0}};
  // A Tesvar may run that the log does not show: one the test's own set-up
  // started, or what runs was made unreadable.
  bool tesvar_unseen = false;
};

// The mark that tells the genuine Tesvar from any other item, wherever it
// is moved: Contents/Resources/mark holding "genuine".
void MarkGenuine(const testing_sim::SimMac& mac,
                 const std::string& bundle = AppPath);
// "genuine", "another item", "a link" or "nothing" for the host path.
std::string WhatIs(const std::string& host_path);
// The World of |run| on |mac|: its events, the Bin (|bin|, a Mac path), and
// which Tesvars still run; the rest as the test set it up, in |world|.
World Observe(const testing_sim::SimMac& mac, const testing_sim::ToolRun& run,
              World world = {}, const std::string& bin = testing_sim::kBin);

// Where a dialog stands in the log: |at|, its alert event; |seen|, where
// the world stood as the tool last saw it before showing it (before the
// changes made just before the dialog's own RunModal call, which no tool
// can see).
struct Shown {
  std::size_t at = 0;
  std::size_t seen = 0;
};

struct Claim {
  std::string says;  // What the dialog claims, in a few words.
  std::function<bool(const World&, const Shown&)> holds;
};

struct Dialog {
  std::string title;
  std::string text;
  std::vector<std::string> buttons;
  std::vector<Claim> claims;
};

// Every dialog the tool can show.
const std::vector<Dialog>& Dialogs();

struct Broken {
  std::string claim;   // What was claimed.
  std::string dialog;  // Its title, and where the text differs for one
                       // that is not in the table.
};

// Every claim that a dialog shown in |world| makes and that does not hold.
std::vector<Broken> BrokenClaims(const World& world);
// Fails the running test once for each.
void ExpectClaimsHold(const World& world, const std::string& context = "");

// ---- Reading a run, for the claims and the sweep's promises -------------

// The member |name| of |event|, null when it has none.
const Json& M(const Json& event, const char* name);
bool IsReset(const Json& event);  // A tccutil run that started.
bool IsMove(const Json& event);   // A move to the Bin that was made.
bool IsChange(const Json& event, const char* change);  // One that was made.
bool IsCall(const Json& event, const char* operation);
// Whether the call |operation| failed in the run (before events[to]).
bool Failed(const std::vector<Json>& events, const char* operation,
            std::size_t to = static_cast<std::size_t>(-1));
// What was at the install path when events[at] happened.
std::string AtInstallPathAt(const World& world, std::size_t at);
// The instances of Tesvar from the install path that ran when events[at]
// happened.
std::vector<pid_t> RunningAt(const World& world, std::size_t at);

}  // namespace claims

#endif  // TESVAR_TESTS_CLAIMS_H_
