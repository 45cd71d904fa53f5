// The simulated Mac's event log and how its dialogs are answered.
#ifndef TESVAR_PLATFORM_SIM_EVENTS_H_
#define TESVAR_PLATFORM_SIM_EVENTS_H_

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dialog.h"

namespace sim {

// One line of the log: {"event": kind}, then members in the order set.
using Event = nlohmann::ordered_json;
inline Event MakeEvent(const std::string& kind) { return {{"event", kind}}; }
void RecordEvent(const Event& event);  // One write; nothing without a log.
void CloseEventLog();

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

platform::ModalResponse RunTerminalDialog(int tty, platform::Alert& alert);
std::size_t LineWidthOf(int tty);  // 79 when not known, at most 99.
// |text| wrapped at spaces into |indent|ed lines of at most |width| bytes,
// each ended by a line break; a word longer than a line stays whole.
std::string Wrapped(std::string_view text, std::size_t width,
                    std::size_t indent);

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_EVENTS_H_
