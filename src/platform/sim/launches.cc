#include "platform/sim/launches.h"

namespace sim {
namespace {

std::vector<Launch>& Launches() {
  static std::vector<Launch> launches;
  return launches;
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
