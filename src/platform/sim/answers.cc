#include "platform/sim/answers.h"

#include <cerrno>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/sim/session.h"

namespace sim {
namespace {

Answer Refuse(std::string why) {
  Answer answer;
  answer.error = std::move(why);
  return answer;
}

std::FILE* answers_file = nullptr;
bool answers_opened = false;
// Set once a line ran past kMaxAnswerLine: no later line is looked for.
bool gave_up = false;
// Set once the file came to its end. A FIFO comes to it when its writer
// closes: the answers end there, and a writer that comes later is not heard
// (nor waited for). This does not lean on the C library keeping the end of
// file, which not every one does.
bool ended = false;

}  // namespace

Answer ParseAnswer(std::string_view line,
                   const std::vector<std::string>& buttons, bool has_checkbox) {
  // The parser takes a NUL byte for the end of its input and would accept
  // what stands before one, though the line goes on. JSON allows no NUL
  // outside an escape, so a line that holds one does not parse.
  if (line.find('\0') != std::string_view::npos)
    return Refuse("the answer is not a JSON object (it holds a NUL byte)");
  const nlohmann::json parsed =
      nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return Refuse("the answer is not a JSON object");
  const auto press = parsed.find("press");
  const auto result = parsed.find("result");
  const auto toggle = parsed.find("toggle");
  const bool has_press = press != parsed.end();
  const bool has_result = result != parsed.end();
  if (has_press == has_result)
    return Refuse("the answer needs exactly one of \"press\" and \"result\"");

  Answer answer;
  if (toggle != parsed.end()) {
    if (!toggle->is_number_unsigned())
      return Refuse("\"toggle\" must be a whole number of clicks");
    answer.toggles = toggle->get<uint64_t>();
    if (answer.toggles > 0 && !has_checkbox)
      return Refuse("the dialog has no checkbox to toggle");
  }
  if (has_press) {
    if (!press->is_string()) return Refuse("\"press\" must be a button title");
    const std::string& title = press->get_ref<const std::string&>();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      if (buttons[i] == title) {
        answer.result = 1000 + static_cast<long>(i);
        return answer;
      }
    }
    return Refuse("the dialog has no button \"" + title + "\"");
  }
  const bool fits =
      result->is_number_integer() &&
      (result->is_number_unsigned()
           ? result->get<uint64_t>() <=
                 static_cast<uint64_t>(std::numeric_limits<long>::max())
           : true);
  if (!fits) return Refuse("\"result\" must be a whole number");
  answer.result = result->get<long>();
  return answer;
}

std::optional<std::string> NextAnswerLine(std::string* error) {
  if (!answers_opened) {
    answers_opened = true;
    answers_file = std::fopen(CurrentSettings().answers.c_str(), "rbe");
  }
  if (gave_up) {
    *error = "the answers file was given up after a line that is too long";
    return std::nullopt;
  }
  if (!answers_file) {
    *error = "the answers file cannot be read";
    return std::nullopt;
  }
  if (ended) {
    *error = "no answer is left for this dialog";
    return std::nullopt;
  }
  std::string line;
  int c;
  for (;;) {
    c = std::fgetc(answers_file);
    if (c == EOF && std::ferror(answers_file) && errno == EINTR) {
      std::clearerr(answers_file);
      continue;
    }
    if (c == EOF || c == '\n') break;
    if (line.size() == kMaxAnswerLine) {
      // Reading on to the line's end could take forever (a file without
      // end, such as /dev/zero): the file is given up here instead.
      gave_up = true;
      *error = "the answer line is too long";
      return std::nullopt;
    }
    line.push_back(static_cast<char>(c));
  }
  ended = c == EOF && !std::ferror(answers_file);
  if (c == EOF && line.empty()) {
    *error = std::ferror(answers_file) ? "the answers file cannot be read"
                                       : "no answer is left for this dialog";
    return std::nullopt;
  }
  return line;
}

void CloseAnswers() {
  if (answers_file) std::fclose(answers_file);
  answers_file = nullptr;
  answers_opened = false;
  gave_up = false;
  ended = false;
}

}  // namespace sim
