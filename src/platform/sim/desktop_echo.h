// What the tool asked of the desktop, said on the terminal between two
// terminal dialogs: on the simulated Mac, System Settings, Finder and an
// app that is opened show no window, so a button that opens one would
// otherwise seem to do nothing.
#ifndef TESVAR_PLATFORM_SIM_DESKTOP_ECHO_H_
#define TESVAR_PLATFORM_SIM_DESKTOP_ECHO_H_

#include <string>
#include <vector>

#include "platform/sim/events.h"

namespace sim {

// One line for the requests to the desktop among |events| (lines of the
// event log, in order): opened links, opened apps, Finder's reveals. Empty
// when there is none.
std::string DesktopEchoLine(const std::vector<Event>& events);

// Says on |tty|, in one line, what the event log has recorded as asked of
// the desktop since the previous call. The first call says nothing: it
// notes where the log ends, so that what another run left there is never
// said. Nothing is read unless the log is a regular file: a reader of a
// FIFO would take its lines from whoever reads them.
void EchoDesktopRequests(int tty);

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_DESKTOP_ECHO_H_
