// The simulated Mac's event log: one JSON object a line for every request
// made to the desktop, appended as it happens.
#ifndef TESVAR_PLATFORM_SIM_EVENTS_H_
#define TESVAR_PLATFORM_SIM_EVENTS_H_

#include <nlohmann/json.hpp>
#include <string>

namespace sim {

using Event = nlohmann::ordered_json;

// Starts an event of the given kind; members follow in insertion order.
Event MakeEvent(const std::string& kind);

// Appends |event| as one line to the log named by TESVAR_SIM_EVENTS, with a
// single write so that lines never interleave. Does nothing without a log.
void RecordEvent(const Event& event);

void CloseEventLog();

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_EVENTS_H_
