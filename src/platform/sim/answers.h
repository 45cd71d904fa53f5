// Scripted answers to the simulated Mac's dialogs: one JSON object a line,
// one line for each dialog in the order the dialogs are shown.
#ifndef TESVAR_PLATFORM_SIM_ANSWERS_H_
#define TESVAR_PLATFORM_SIM_ANSWERS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// The result a dialog closes with when its answer is refused or missing.
inline constexpr long kRefusedResult = -1001;
// Longest answer line read. A longer line refuses its dialog, and the file
// is read no further: every later dialog is refused as well.
inline constexpr std::size_t kMaxAnswerLine = 64 * 1024;

struct Answer {
  long result = kRefusedResult;
  // Clicks on the checkbox before the dialog closes.
  uint64_t toggles = 0;
  // Why the answer was refused; empty when it was taken.
  std::string error;
};

// Interprets one answer line for a dialog with |buttons| and, when
// |has_checkbox|, a checkbox. A refused line gives kRefusedResult, no
// toggles, and the reason.
Answer ParseAnswer(std::string_view line,
                   const std::vector<std::string>& buttons, bool has_checkbox);

// The next line of the answers file; absent with |error| set when the file
// cannot be read, the line is too long (or one before it was), or the
// answers ran out. Reads at most kMaxAnswerLine bytes and a line feed.
std::optional<std::string> NextAnswerLine(std::string* error);

void CloseAnswers();

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_ANSWERS_H_
