// Running applications on the simulated Mac: those that checked in and
// still run, and those that this process opened and that have not checked
// in yet, as LaunchServices knows an app from its launch.

#include "platform/running_application.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>

#include "platform/sim/events.h"
#include "platform/sim/faults.h"
#include "platform/sim/objects.h"
#include "platform/sim/session.h"

namespace platform {

RunningApplication::~RunningApplication() {
  sim::Unwatch(pidfd);
  if (pidfd >= 0) close(pidfd);
  if (entry >= 0) close(entry);
}

std::optional<std::vector<RunningApplicationRef>>
RunningApplicationsWithBundleIdentifier(const std::string& identifier) {
  if (sim::FaultAt("RunningApplicationsWithBundleIdentifier"))
    return std::nullopt;
  const auto checked_in =
      sim::CheckedInAt(sim::CurrentSettings().root, identifier);
  if (!checked_in) return std::nullopt;
  std::vector<RunningApplicationRef> apps;
  for (const sim::CheckedIn& found : *checked_in) {
    auto app = std::make_shared<RunningApplication>();
    app->pid = found.pid;
    app->entry = found.entry;
    app->bundle = found.bundle;
    // Opened before the entry is seen still held by that id, the pidfd is
    // the holder's, which lived, and so kept its id, throughout.
    app->pidfd = sim::OpenPidfd(found.pid);
    if (!sim::StillCheckedIn(found.entry, found.pid)) continue;
    sim::Watch(app->pidfd);
    apps.push_back(std::move(app));
  }
  for (const auto& child : sim::RunningChildren()) {
    if (child->identifier != identifier ||
        std::any_of(apps.begin(), apps.end(),
                    [&](const auto& app) { return app->pid == child->pid; }))
      continue;
    apps.push_back(std::make_shared<RunningApplication>());
    apps.back()->bundle = child->bundle;
    apps.back()->launch = child;
    apps.back()->pid = child->pid;
  }
  return apps;
}

URLRef BundleURL(const RunningApplicationRef& app) {
  if (sim::FaultAt("BundleURL") || app->bundle.empty()) return nullptr;
  return FileURLWithPath(app->bundle);
}

bool IsTerminated(const RunningApplicationRef& app) {
  if (app->launch) return app->launch->HasExited();
  return !sim::StillCheckedIn(app->entry, app->pid);
}

void Terminate(const RunningApplicationRef& app) {
  if (sim::FaultAt("Terminate")) return;
  sim::Event event = sim::MakeEvent("app-terminate");
  event.update({{"pid", app->pid}, {"path", app->bundle}});
  // Never to a process that has ended or become another program.
  event["sent"] = app->launch ? app->launch->Signal(SIGTERM)
                              : sim::SignalIfStillCheckedIn(
                                    app->entry, app->pid, app->pidfd, SIGTERM);
  sim::RecordEvent(event);
}

}  // namespace platform
