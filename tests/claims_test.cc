// The claims table itself, and its checker on logs made by hand.

#include "claims.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using claims::Dialogs;
using claims::Json;

// Every path to an app that a text names is the install path, written as
// AppPath: no text names another place, or spells it otherwise.
TEST(ClaimsTable, EveryTextThatNamesTheInstallPathNamesAppPath) {
  const std::string app = AppPath;
  for (const claims::Dialog& d : Dialogs()) {
    for (const std::string& words : {d.title, d.text}) {
      for (std::size_t at = words.find(".app"); at != std::string::npos;
           at = words.find(".app", at + 1)) {
        const std::size_t end = at + 4;
        EXPECT_TRUE(end >= app.size() &&
                    words.compare(end - app.size(), app.size(), app) == 0)
            << d.title << ": " << words;
      }
      for (std::size_t at = words.find("/Applications");
           at != std::string::npos; at = words.find("/Applications", at + 1))
        EXPECT_EQ(words.compare(at, app.size(), app), 0)
            << d.title << ": " << words;
    }
  }
}

TEST(ClaimsTable, EachDialogOnceWithClaimsThatSaySomething) {
  std::set<std::pair<std::string, std::string>> seen;
  for (const claims::Dialog& d : Dialogs()) {
    EXPECT_TRUE(seen.insert({d.title, d.text}).second) << d.title;
    EXPECT_FALSE(d.buttons.empty()) << d.title;
    EXPECT_FALSE(d.claims.empty()) << d.title;
    for (const claims::Claim& claim : d.claims) {
      EXPECT_FALSE(claim.says.empty()) << d.title;
      EXPECT_TRUE(claim.holds) << d.title;
    }
  }
}

Json Alert(const std::string& title, const std::string& text,
           const std::vector<std::string>& buttons) {
  return {{"event", "alert"},
          {"title", title},
          {"text", text},
          {"buttons", buttons},
          {"result", 1000}};
}

Json Reset(const std::string& service) {
  return {{"event", "launch"},
          {"path", "/usr/bin/tccutil"},
          {"args", {"reset", service, AppID}},
          {"started", true}};
}

const claims::Dialog& Find(const std::string& title,
                           const std::string& begins) {
  for (const claims::Dialog& d : Dialogs())
    if (d.title == title && d.text.starts_with(begins)) return d;
  ADD_FAILURE() << "no " << title;
  return Dialogs()[0];
}

std::vector<std::string> Says(const claims::World& world) {
  std::vector<std::string> says;
  for (const claims::Broken& b : claims::BrokenClaims(world))
    says.push_back(b.claim);
  return says;
}

TEST(ClaimsCheck, ATextNotInTheTableBreaksAndSaysWhereItDiffers) {
  const claims::Dialog& failure =
      Find("Tesvar was not removed", "macOS could not move");
  claims::World world;
  world.events = {
      Alert(failure.title, failure.text + " Extra words.", failure.buttons)};
  const std::vector<claims::Broken> broken = claims::BrokenClaims(world);
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_EQ(broken[0].claim, "the dialog is one of the claims table's");
  EXPECT_NE(broken[0].dialog.find("\" Extra words.\""), std::string::npos)
      << broken[0].dialog;
}

TEST(ClaimsCheck, EachClaimIsHeldToWhatTheLogShows) {
  const claims::Dialog& refusal =
      Find("Installation could not be verified", "The app at");
  const claims::Dialog& removed =
      Find("Tesvar removed", "Tesvar was removed and macOS confirmed");
  const claims::Dialog& failure =
      Find("Tesvar was not removed", "macOS could not move");
  const Json other = {
      {"event", "change"}, {"change", "other-app"}, {"made", true}};
  const Json moved = {{"event", "trash"},
                      {"path", AppPath},
                      {"moved", true},
                      {"to", "/Users/tester/.Trash/Tesvar.app"}};
  const Json not_moved = {
      {"event", "trash"}, {"path", AppPath}, {"moved", false}, {"to", nullptr}};
  const Json reveal = {{"event", "reveal"}, {"paths", {AppPath}}};
  struct Case {
    const char* name;
    std::vector<Json> events;
    std::vector<std::string> bin;
    std::optional<int> listen_event_status;
    std::vector<std::string> broken;
  } cases[] = {
      {"the refusal after a reset",
       {Reset("Accessibility"), other,
        Alert(refusal.title, refusal.text, refusal.buttons)},
       {},
       0,
       {"no reset ran"}},
      {"the refusal with the genuine Tesvar there",
       {Alert(refusal.title, refusal.text, refusal.buttons)},
       {},
       0,
       {refusal.claims[0].says}},
      {"removed and confirmed, all true",
       {Reset("Accessibility"), Reset("ListenEvent"), moved,
        Alert(removed.title, removed.text, removed.buttons)},
       {"genuine"},
       0,
       {}},
      {"\"macOS confirmed\" with one reset that never ended",
       {Reset("Accessibility"),
        Reset("ListenEvent"),
        {{"event", "task-terminate"}, {"path", "/usr/bin/tccutil"}},
        moved,
        Alert(removed.title, removed.text, removed.buttons)},
       {"genuine"},
       std::nullopt,
       {"macOS confirmed every reset (each exited 0)"}},
      {"removed, with another item in the Bin",
       {other, Reset("Accessibility"), Reset("ListenEvent"), moved,
        Alert(removed.title, removed.text, removed.buttons)},
       {"another item"},
       0,
       {"the Tesvar that passed the check is in the Bin"}},
      {"the failed move's dialog with no move tried",
       {Alert(failure.title, failure.text, failure.buttons)},
       {},
       0,
       {"a move was tried and returned failure"}},
      {"a failed move, another app revealed",
       {not_moved, other, Alert(failure.title, failure.text, failure.buttons),
        reveal},
       {},
       0,
       {"the item at the install path is the Tesvar that passed",
        failure.claims[3].says}},
      {"a failed move, Tesvar revealed",
       {not_moved, Alert(failure.title, failure.text, failure.buttons), reveal},
       {},
       0,
       {}},
  };
  for (const Case& c : cases) {
    claims::World world;
    world.events = c.events;
    world.bin = c.bin;
    world.reset_status["ListenEvent"] = c.listen_event_status;
    EXPECT_EQ(Says(world), c.broken) << c.name;
  }
}

}  // namespace
