#include "platform/sim/reset_for_testing.h"

#include "platform/sim/answers.h"
#include "platform/sim/events.h"
#include "platform/sim/faults.h"
#include "platform/sim/process.h"
#include "platform/sim/session.h"

namespace sim {

void ResetSessionForTesting() {
  ForgetSettings();
  CloseAnswers();
  CloseEventLog();
  ForgetFaults();
  ForgetLaunches();
}

}  // namespace sim
