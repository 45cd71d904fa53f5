#include "permissions/reset_permissions.h"

#include <string>

#include "platform/task.h"
#include "platform/url.h"
#include "shared/bounded_wait.h"
#include "shared/constants.h"

namespace {

platform::TaskRef MakeResetCommand(const std::string& service) {
  platform::TaskRef task = platform::NewTask();
  platform::SetExecutableURL(task, platform::FileURLWithPath(kResetToolPath));
  platform::SetArguments(task, {"reset", service, AppID});
  platform::SetStandardOutput(task, platform::FileHandleWithNullDevice());
  platform::SetStandardError(task, platform::FileHandleWithNullDevice());
  return task;
}

// True when tccutil confirmed the reset of |service| by exiting with 0.
bool ResetService(const std::string& service) {
  const platform::TaskRef task = MakeResetCommand(service);
  if (!platform::LaunchAndReturnError(task)) return false;
  WaitWhile([&task] { return platform::IsRunning(task); }, kResetTimeout);
  if (platform::IsRunning(task)) {
    // Not awaited: the next service gets its turn at once.
    platform::Terminate(task);
    return false;
  }
  return platform::TerminationStatus(task) == 0;
}

}  // namespace

UnconfirmedList ResetPermissions() {
  UnconfirmedList unconfirmed;
  for (const std::string& service : Services()) {
    if (!ResetService(service)) unconfirmed.push_back(service);
  }
  return unconfirmed;
}
