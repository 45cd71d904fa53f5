#include "platform/sim/answers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "sim_mac.h"

namespace sim {
namespace {

TEST(ParseAnswer, TakesPressesResultsAndToggles) {
  const std::vector<std::string> buttons = {"Cancel", "Uninstall Tesvar"};
  struct Case {
    const char* line;
    bool has_checkbox;
    long result;
    uint64_t toggles;
  } cases[] = {
      {R"({"press": "Cancel"})", false, 1000, 0},
      {R"({"press": "Uninstall Tesvar"})", false, 1001, 0},
      {R"({"result": -1000})", false, -1000, 0},
      {R"({"result": 1002})", false, 1002, 0},
      {R"({"press": "Uninstall Tesvar", "toggle": 3})", true, 1001, 3},
      {R"({"result": 1000, "toggle": 0})", false, 1000, 0},
      {R"(  {"press":"Cancel"}  )", false, 1000, 0},
  };
  for (const Case& c : cases) {
    const Answer answer = ParseAnswer(c.line, buttons, c.has_checkbox);
    EXPECT_EQ(answer.error, "") << c.line;
    EXPECT_EQ(answer.result, c.result) << c.line;
    EXPECT_EQ(answer.toggles, c.toggles) << c.line;
  }
}

TEST(ParseAnswer, RefusesWhatItCannotTake) {
  const std::vector<std::string> buttons = {"Cancel", "Done"};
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
    const Answer answer = ParseAnswer(line, buttons, false);
    EXPECT_EQ(answer.result, kRefusedResult) << line;
    EXPECT_EQ(answer.toggles, 0u) << line;
    EXPECT_NE(answer.error, "") << line;
  }
}

TEST(ParseAnswer, RefusesALineWithANulByte) {
  // The line is whole up to its line feed: what follows a NUL byte belongs
  // to it, and no JSON text holds one outside an escape.
  const std::vector<std::string> buttons = {"Cancel", "Uninstall Tesvar"};
  const std::string lines[] = {
      std::string(R"({"press":"Uninstall Tesvar"})") + '\0' + "junk",
      std::string(R"({"press":"Uninstall Tesvar"})") + '\0',
      std::string(R"({"press":"Uninstall)") + '\0' + R"( Tesvar"})",
      std::string(1, '\0') + R"({"press":"Cancel"})",
  };
  for (const std::string& line : lines) {
    const Answer answer = ParseAnswer(line, buttons, false);
    EXPECT_EQ(answer.result, kRefusedResult) << testing::PrintToString(line);
    EXPECT_NE(answer.error, "") << testing::PrintToString(line);
  }
  // The reader hands the parser the whole line, NUL and junk alike.
  testing_sim::SimMac mac;
  mac.SetAnswers({lines[0]});
  mac.UseInThisProcess();
  std::string error;
  EXPECT_EQ(NextAnswerLine(&error), lines[0]);
}

TEST(ParseAnswer, SurvivesDeepNesting) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_EQ(ParseAnswer(deep, {"Done"}, false).result, kRefusedResult);
  const std::string deep_object = "{\"press\": \"Done\", \"x\": " + deep + "}";
  EXPECT_EQ(ParseAnswer(deep_object, {"Done"}, false).result, 1000);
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
  EXPECT_EQ(NextAnswerLine(&error), std::nullopt);
  EXPECT_EQ(error,
            "the answers file was given up after a line that is too long");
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
  ASSERT_GE(late, 0);
  ASSERT_EQ(write(late, "late\n", 5), 5);
  error.clear();
  EXPECT_EQ(NextAnswerLine(&error), std::nullopt);
  EXPECT_EQ(error, "no answer is left for this dialog");
  close(late);
}

}  // namespace
}  // namespace sim
