#include "platform/sim/launches.h"

namespace sim {
namespace {

// Never destroyed: the apps started are left running when the tool exits,
// and the system collects them.
std::vector<Launch>& Launches() {
  static auto* launches = new std::vector<Launch>;
  return *launches;
}

}  // namespace

void RememberLaunch(Launch launch) { Launches().push_back(std::move(launch)); }

std::vector<const Launch*> RunningLaunches() {
  std::vector<const Launch*> running;
  for (const Launch& launch : Launches())
    if (!launch.process->HasExited()) running.push_back(&launch);
  return running;
}

void ForgetLaunches() { Launches().clear(); }

}  // namespace sim
