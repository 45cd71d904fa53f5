// Small I/O helpers of the simulated Mac.
#ifndef TESVAR_PLATFORM_SIM_IO_H_
#define TESVAR_PLATFORM_SIM_IO_H_

#include <string_view>

namespace sim {

// Writes all of |data| to |fd|, retrying interrupted and short writes. False
// when the descriptor refuses it.
bool WriteAll(int fd, std::string_view data);

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_IO_H_
