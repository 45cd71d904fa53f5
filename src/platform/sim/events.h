// The simulated Mac's event log, one JSON object a line, and how its
// dialogs are answered: from the answers file or at the terminal.
#ifndef TESVAR_PLATFORM_SIM_EVENTS_H_
#define TESVAR_PLATFORM_SIM_EVENTS_H_

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dialog.h"

namespace sim {

using Event = nlohmann::ordered_json;

// {"event": kind}; members follow in the order they are set.
inline Event MakeEvent(const std::string& kind) { return {{"event", kind}}; }
// Appends |event| to the log with one write; nothing without a log.
void RecordEvent(const Event& event);
void CloseEventLog();

// What a dialog without an answer closes with (NSModalResponseAbort).
inline constexpr platform::ModalResponse kRefusedResult = -1001;
inline constexpr std::size_t kMaxAnswerLine = 64 * 1024;

// The result of the answer |line| for |alert|, its checkbox clicked; or
// kRefusedResult with |*error| set and |alert| untouched.
platform::ModalResponse ApplyAnswer(std::string_view line,
                                    platform::Alert& alert, std::string* error);
// The next answer line; absent, with |*error| set, from the first that
// cannot be read, is longer than kMaxAnswerLine or is not there.
std::optional<std::string> NextAnswerLine(std::string* error);
void CloseAnswers();

platform::ModalResponse RunTerminalDialog(int tty, platform::Alert& alert);
// One column short of |tty|'s width, at most 99; 79 if not known.
std::size_t LineWidthOf(int tty);
// |text| wrapped at spaces into lines of at most |width| bytes, indented and
// each ended by a line break; a word longer than a line stays whole.
std::string Wrapped(std::string_view text, std::size_t width,
                    std::size_t indent);

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_EVENTS_H_
