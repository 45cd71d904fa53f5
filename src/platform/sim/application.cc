// The simulated Mac's application object: activation is only logged, since
// there is no window server.

#include "platform/application.h"

#include "platform/sim/events.h"

namespace platform {

void SharedApplication() {}
void SetActivationPolicy(long) {}
void ActivateIgnoringOtherApps(bool) {
  sim::RecordEvent(sim::MakeEvent("activate"));
}

}  // namespace platform
