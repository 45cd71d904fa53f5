// The application object on the simulated Mac. There is no window server:
// activation is recorded for the tests.

#include "platform/application.h"

#include "platform/sim/events.h"

namespace platform {

void SharedApplication() {}

void SetActivationPolicy(long) {}

void ActivateIgnoringOtherApps(bool) {
  sim::RecordEvent(sim::MakeEvent("activate"));
}

}  // namespace platform
