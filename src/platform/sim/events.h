// The simulated Mac's event log, one JSON object a line for every request
// made to the desktop, and how its dialogs are answered: from a file of
// scripted answers, one JSON object a line, or by a person at the terminal.
#ifndef TESVAR_PLATFORM_SIM_EVENTS_H_
#define TESVAR_PLATFORM_SIM_EVENTS_H_

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dialog.h"

namespace sim {

using Event = nlohmann::ordered_json;

// Starts an event of the given kind; members follow in insertion order.
Event MakeEvent(const std::string& kind);

// Appends |event| as one line to the log named by TESVAR_SIM_EVENTS, with a
// single write so that lines never interleave. Does nothing without a log.
void RecordEvent(const Event& event);
void CloseEventLog();

// What a dialog without an answer closes with (NSModalResponseAbort).
inline constexpr platform::ModalResponse kRefusedResult = -1001;
inline constexpr std::size_t kMaxAnswerLine = 64 * 1024;

// The result of the answer |line| for |alert|, its checkbox clicked as the
// line says; kRefusedResult with |*error| set, and |alert| untouched, when
// the line does not fit the dialog.
platform::ModalResponse ApplyAnswer(std::string_view line,
                                    platform::Alert& alert, std::string* error);

// The next line of the answers file; absent with |*error| set, now and for
// every later dialog, once the file cannot be read, a line is longer than
// kMaxAnswerLine or the answers ran out.
std::optional<std::string> NextAnswerLine(std::string* error);
void CloseAnswers();

// Draws |alert| on the terminal |tty| and reads the answer from its keys.
platform::ModalResponse RunTerminalDialog(int tty, platform::Alert& alert);

// One column short of the terminal |tty|'s width, at most 99; 79 when its
// width is not known.
std::size_t LineWidthOf(int tty);

// |text| wrapped at spaces into lines of at most |width| bytes, each
// indented by |indent| and ended by a line break; the text's own line
// breaks are kept, and a word longer than a line stays whole.
std::string Wrapped(std::string_view text, std::size_t width,
                    std::size_t indent);

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_EVENTS_H_
