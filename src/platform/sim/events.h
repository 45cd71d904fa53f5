// The simulated Mac's event log.
#ifndef TESVAR_PLATFORM_SIM_EVENTS_H_
#define TESVAR_PLATFORM_SIM_EVENTS_H_

#include <nlohmann/json.hpp>
#include <string>

namespace sim {

// One line of the log: {"event": kind}, then members in the order set.
using Event = nlohmann::ordered_json;
inline Event MakeEvent(const std::string& kind) { return {{"event", kind}}; }
void RecordEvent(const Event& event);  // One write; nothing without a log.
void CloseEventLog();

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_EVENTS_H_
