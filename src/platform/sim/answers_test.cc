#include "platform/sim/answers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "platform/sim/objects.h"
#include "sim_mac.h"

namespace sim {
namespace {

// The uninstall's confirmation: two buttons and, when |has_checkbox|, a
// ticked checkbox.
platform::AlertRef Confirmation(bool has_checkbox) {
  platform::AlertRef alert = platform::NewAlert();
  platform::AddButtonWithTitle(alert, "Cancel");
  platform::AddButtonWithTitle(alert, "Uninstall Tesvar");
  if (has_checkbox) {
    platform::CheckboxRef box = platform::CheckboxWithTitle("Clear");
    platform::SetState(box, platform::kControlStateValueOn);
    platform::SetAccessoryView(alert, box);
  }
  return alert;
}

TEST(ApplyAnswer, TakesPressesResultsAndToggles) {
  struct Case {
    const char* line;
    bool has_checkbox;
    long result;
    bool ticked;  // The checkbox afterwards; it starts ticked.
  } cases[] = {
      {R"({"press": "Cancel"})", false, 1000, true},
      {R"({"press": "Uninstall Tesvar"})", false, 1001, true},
      {R"({"result": -1000})", false, -1000, true},
      {R"({"result": 1002})", false, 1002, true},
      {R"({"press": "Uninstall Tesvar", "toggle": 3})", true, 1001, false},
      {R"({"press": "Uninstall Tesvar", "toggle": 2})", true, 1001, true},
      {R"({"result": 1000, "toggle": 0})", false, 1000, true},
      {R"(  {"press":"Cancel", "other": 1}  )", false, 1000, true},
  };
  for (const Case& c : cases) {
    const platform::AlertRef alert = Confirmation(c.has_checkbox);
    std::string error;
    EXPECT_EQ(ApplyAnswer(c.line, *alert, &error), c.result) << c.line;
    EXPECT_EQ(error, "") << c.line;
    if (c.has_checkbox) {
      EXPECT_EQ(alert->accessory->state == platform::kControlStateValueOn,
                c.ticked)
          << c.line;
    }
  }
}

TEST(ApplyAnswer, RefusesWhatDoesNotFitTheDialog) {
  const char* lines[] = {
      "",
      "not json",
      "[]",
      "\"press\"",
      "{}",
      R"({"press": "Cancel", "result": 1000})",
      R"({"press": "Uninstall"})",
      R"({"press": "cancel"})",
      R"({"press": 1000})",
      R"({"result": "1000"})",
      R"({"result": 1000.5})",
      R"({"result": 99999999999999999999})",
      R"({"press": "Cancel", "toggle": 1})",  // The dialog has no checkbox.
      R"({"press": "Cancel", "toggle": -1})",
      R"({"press": "Cancel", "toggle": "1"})",
      "{\"press\": \"Can\xff\"}",
      "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[",
  };
  for (const char* line : lines) {
    const platform::AlertRef alert = Confirmation(false);
    std::string error;
    EXPECT_EQ(ApplyAnswer(line, *alert, &error), kRefusedResult) << line;
    EXPECT_NE(error, "") << line;
  }
  // A refused line leaves the checkbox as it was.
  const platform::AlertRef alert = Confirmation(true);
  std::string error;
  EXPECT_EQ(ApplyAnswer(R"({"press": "Done", "toggle": 1})", *alert, &error),
            kRefusedResult);
  EXPECT_EQ(alert->accessory->state, platform::kControlStateValueOn);
}

TEST(ApplyAnswer, SurvivesDeepNesting) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const platform::AlertRef alert = Confirmation(false);
  std::string error;
  EXPECT_EQ(ApplyAnswer(deep, *alert, &error), kRefusedResult);
  const std::string deep_object =
      "{\"press\": \"Cancel\", \"x\": " + deep + "}";
  EXPECT_EQ(ApplyAnswer(deep_object, *alert, &error), 1000);
}

TEST(NextAnswerLine, ReadsLinesUpToTheLimitAndGivesUpPastIt) {
  testing_sim::SimMac mac;
  const std::string longest(kMaxAnswerLine, 'x');
  mac.SetAnswers(
      {longest, std::string(kMaxAnswerLine + 1, 'y'), R"({"press": "Done"})"});
  mac.UseInThisProcess();
  std::string error;
  EXPECT_EQ(NextAnswerLine(&error), longest);
  EXPECT_EQ(error, "");
  EXPECT_EQ(NextAnswerLine(&error), std::nullopt);
  EXPECT_EQ(error, "the answer line is too long");
  // The rest of that line could be endless: nothing after it is read.
  error.clear();
  EXPECT_EQ(NextAnswerLine(&error), std::nullopt);
  EXPECT_EQ(error, "the answer line is too long");
}

TEST(NextAnswerLine, AFifoWhoseWriterClosedHasNoAnswersLeft) {
  testing_sim::SimMac mac;
  ASSERT_EQ(mkfifo(mac.AnswersPath().c_str(), 0600), 0);
  mac.UseInThisProcess();
  // The reader's open waits for this writer, and this writer's for it.
  std::thread writer([&mac] {
    const int fd = open(mac.AnswersPath().c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    (void)!write(fd, "first\n", 6);
    close(fd);
  });
  std::string error;
  EXPECT_EQ(NextAnswerLine(&error), "first");
  writer.join();
  EXPECT_EQ(NextAnswerLine(&error), std::nullopt);
  EXPECT_EQ(error, "no answer is left for this dialog");
  // A writer that comes after the end is not heard: the answers ended when
  // the first one closed.
  const int late =
      open(mac.AnswersPath().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (late >= 0) {
    EXPECT_EQ(write(late, "late\n", 5), 5);
  }
  error.clear();
  EXPECT_EQ(NextAnswerLine(&error), std::nullopt);
  EXPECT_EQ(error, "no answer is left for this dialog");
  if (late >= 0) close(late);
}

}  // namespace
}  // namespace sim
