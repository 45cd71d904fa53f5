// The simulated Mac's scripted dialog answers (TESVAR_SIM_ANSWERS).
#ifndef TESVAR_PLATFORM_SIM_ANSWERS_H_
#define TESVAR_PLATFORM_SIM_ANSWERS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dialog.h"
#include "platform/sim/objects.h"

namespace sim {

// What a dialog without an answer closes with (NSModalResponseAbort).
inline constexpr platform::ModalResponse kRefusedResult = -1001;
inline constexpr std::size_t kMaxAnswerLine = 64 * 1024;
// The answer |line|'s result for |alert|, its checkbox clicked; or
// kRefusedResult with |*error| set and |alert| untouched.
platform::ModalResponse ApplyAnswer(std::string_view line,
                                    platform::Alert& alert, std::string* error);
// The next answer line; from the first missing, unreadable or longer than
// kMaxAnswerLine, none, with |*error| saying why.
std::optional<std::string> NextAnswerLine(std::string* error);
void CloseAnswers();

// Clicks the checkbox: ticked becomes unticked, and the other way round.
inline void Toggle(platform::Checkbox& box) {
  box.state = box.state == platform::kControlStateValueOn
                  ? platform::kControlStateValueOff
                  : platform::kControlStateValueOn;
}

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_ANSWERS_H_
