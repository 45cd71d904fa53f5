#include "platform/sim/desktop_echo.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sim/session.h"
#include "pty.h"

namespace sim {
namespace {

constexpr char kAccessibility[] =
    R"({"event":"open-url","url":"x-apple.systempreferences:com.apple.)"
    R"(preference.security?Privacy_Accessibility"})";
constexpr char kOpenedTesvar[] =
    R"({"event":"open-app","path":"/Applications/Tesvar.app",)"
    R"("started":true,"brought_to_front":false})";
constexpr char kAlert[] =
    R"({"event":"alert","title":"Old Tesvar approvals were reset",)"
    R"("result":1000})";

std::vector<Event> Parsed(const std::vector<std::string>& lines) {
  std::vector<Event> events;
  for (const std::string& line : lines)
    events.push_back(Event::parse(line, nullptr, false));
  return events;
}

TEST(DesktopEcho, SaysEveryRequestToTheDesktopInOneLine) {
  const struct Case {
    std::vector<std::string> lines;
    std::string said;
  } cases[] = {
      {{kAlert, kOpenedTesvar, kAccessibility},
       "(Asked of the desktop: open /Applications/Tesvar.app (started); open "
       "System Settings at Privacy_Accessibility.)"},
      {{R"({"event":"open-app","path":"/Applications/Tesvar.app",)"
        R"("started":false,"brought_to_front":true})"},
       "(Asked of the desktop: open /Applications/Tesvar.app (it ran "
       "already: brought to the front).)"},
      {{R"({"event":"open-app","path":"/A.app","started":false,)"
        R"("brought_to_front":false})"},
       "(Asked of the desktop: open /A.app (not started).)"},
      {{R"({"event":"reveal","paths":["/Applications/Tesvar.app"]})"},
       "(Asked of the desktop: show /Applications/Tesvar.app in Finder.)"},
      {{R"({"event":"open-url","url":"https://example.com/"})"},
       "(Asked of the desktop: open https://example.com/.)"},
      // What is no request to the desktop, or no event at all, is not said.
      {{kAlert, R"({"event":"activate"})",
        R"({"event":"launch","path":"/usr/bin/tccutil"})",
        "{\"event\":", "[1,2]", R"({"event":"open-url","url":7})"},
       "(Asked of the desktop: open 7.)"},
      {{kAlert, R"({"event":"activate"})"}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DesktopEchoLine(Parsed(c.lines)), c.said)
        << testing::PrintToString(c.lines);
  }
}

class DesktopEchoLog : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::TempDir() + "desktop-echo-XXXXXX";
    ASSERT_NE(mkdtemp(dir_.data()), nullptr);
    log_ = dir_ + "/events.log";
    setenv("TESVAR_SIM_EVENTS", log_.c_str(), 1);
    ResetSessionForTesting();
  }
  void TearDown() override {
    unsetenv("TESVAR_SIM_EVENTS");
    ResetSessionForTesting();
    std::filesystem::remove_all(dir_);
  }

  void Log(const std::string& text) const {
    std::ofstream(log_, std::ios::app) << text;
  }

  // What one call says on a terminal of its own, its lines joined by
  // spaces where they broke.
  static std::string Said() {
    testing_sim::Pty pty(100);
    EchoDesktopRequests(pty.terminal());
    std::string said = pty.Screen();
    for (std::size_t at; (at = said.find("\n  ", 1)) != std::string::npos;)
      said.replace(at, 3, " ");
    return said;
  }

  std::string dir_, log_;
};

TEST_F(DesktopEchoLog, SaysWhatWasAskedSinceTheLastCallAndOnlyThat) {
  // The first call notes where the log ends: an earlier run's requests, or
  // this one's before its first dialog, are not said.
  Log(std::string(kAccessibility) + "\n");
  EXPECT_EQ(Said(), "");
  Log(std::string(kAlert) + "\n" + kOpenedTesvar + "\n" + kAccessibility +
      "\n");
  EXPECT_EQ(Said(),
            "\n  (Asked of the desktop: open /Applications/Tesvar.app "
            "(started); open System Settings at Privacy_Accessibility.)\n");
  EXPECT_EQ(Said(), "");  // Nothing new.
  // A line not yet ended waits for its end.
  const std::string reveal =
      R"({"event":"reveal","paths":["/Applications/Tesvar.app"]})";
  Log(std::string(kAlert) + "\n" + reveal.substr(0, 20));
  EXPECT_EQ(Said(), "");
  Log(reveal.substr(20) + "\n");
  EXPECT_EQ(Said(),
            "\n  (Asked of the desktop: show /Applications/Tesvar.app in "
            "Finder.)\n");
}

TEST_F(DesktopEchoLog, ANewLogIsReadFromItsEndAndAFifoNotAtAll) {
  Log(std::string(kAlert) + "\n");
  EXPECT_EQ(Said(), "");
  // Another file at the path, longer than the first: nothing of it is
  // taken for new. The first stays, as a reader may still hold it.
  std::filesystem::rename(log_, log_ + ".old");
  Log(std::string(kAlert) + "\n" + kAccessibility + "\n" + kAccessibility +
      "\n");
  EXPECT_EQ(Said(), "");
  Log(std::string(kAccessibility) + "\n");
  EXPECT_EQ(Said(),
            "\n  (Asked of the desktop: open System Settings at "
            "Privacy_Accessibility.)\n");
  // A FIFO's lines are its reader's: the call neither blocks nor reads.
  std::filesystem::remove(log_);
  ASSERT_EQ(mkfifo(log_.c_str(), 0600), 0);
  EXPECT_EQ(Said(), "");
}

TEST_F(DesktopEchoLog, SaysNothingWithoutALog) {
  unsetenv("TESVAR_SIM_EVENTS");
  ResetSessionForTesting();
  EXPECT_EQ(Said(), "");
  EXPECT_FALSE(std::filesystem::exists(log_));
}

}  // namespace
}  // namespace sim
