// The simulated Mac's scripted dialog answers: one JSON object a line.

#include "platform/sim/answers.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/sim/io.h"
#include "platform/sim/session.h"

namespace sim {
namespace {

int answers_fd = kNotOpened;
std::string answers_over;  // Why no answer comes any more.

}  // namespace

platform::ModalResponse ApplyAnswer(std::string_view line,
                                    platform::Alert& alert,
                                    std::string* error) {
  auto answer = nlohmann::json::parse(line, nullptr, false);
  if (!answer.is_object()) answer = nlohmann::json::object();
  const nlohmann::json press = answer["press"], result = answer["result"],
                       toggle = answer["toggle"];
  const auto button = std::ranges::find(
      alert.buttons, press.is_string() ? press.get<std::string>() : "");
  // Exactly one of a button's title and a result, and the checkbox clicked
  // a whole number of times, not at all where there is none.
  if (!(press.is_string() && button != alert.buttons.end()
            ? result.is_null()
            : press.is_null() && result.is_number_integer()) ||
      !(toggle.is_null() ||
        (toggle.is_number_unsigned() && (toggle == 0 || alert.accessory)))) {
    *error = "the dialog takes no such answer: " + std::string(line);
    return kRefusedResult;
  }
  if (toggle.is_number() && toggle.get<uint64_t>() % 2 == 1)
    Toggle(*alert.accessory);
  return press.is_null() ? result.get<long>()
                         : 1000 + (button - alert.buttons.begin());
}

std::optional<std::string> NextAnswerLine(std::string* error) {
  if (answers_fd == kNotOpened) {
    answers_fd = OpenCloexec(CurrentSettings().answers.c_str(), O_RDONLY);
    answers_over = "the answers file cannot be read";
  }
  std::optional<std::string> line;
  if (answers_fd >= 0) line = ReadLine(answers_fd, kMaxAnswerLine);
  if (line && line->size() <= kMaxAnswerLine) return line;
  // The answers end at the first that does not come: a line too long might
  // have no end (/dev/zero), and a FIFO's writer that closed has no more.
  if (answers_fd >= 0)
    answers_over = line    ? "the answer line is too long"
                   : errno ? "the answers file cannot be read"
                           : "no answer is left for this dialog";
  CloseFd(answers_fd);
  answers_fd = -1;
  *error = answers_over;
  return std::nullopt;
}
void CloseAnswers() { CloseFd(answers_fd); }

}  // namespace sim
