// The simulated Mac's dialogs drawn on the terminal.
#ifndef TESVAR_PLATFORM_SIM_TERMINAL_H_
#define TESVAR_PLATFORM_SIM_TERMINAL_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/dialog.h"
#include "platform/sim/objects.h"

namespace sim {

platform::ModalResponse RunTerminalDialog(int tty, platform::Alert& alert);
std::size_t LineWidthOf(int tty);  // 79 when not known, at most 99.
// |text| wrapped at spaces into |indent|ed lines of at most |width| bytes,
// each ended by a line break; a word longer than a line stays whole.
std::string Wrapped(std::string_view text, std::size_t width,
                    std::size_t indent);

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_TERMINAL_H_
