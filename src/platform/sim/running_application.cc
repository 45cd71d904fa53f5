// Running applications on the simulated Mac: those that checked in with it
// and still run, as LaunchServices lists those that checked in with it, and
// those that this process opened and that have not checked in yet. A quit
// request is one SIGTERM to that very process, sent only while its check-in
// shows that it still runs as that program.

#include "platform/running_application.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>

#include "platform/sim/events.h"
#include "platform/sim/faults.h"
#include "platform/sim/objects.h"
#include "platform/sim/process.h"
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
  std::optional<std::vector<sim::CheckedIn>> checked_in =
      sim::CheckedInAt(sim::CurrentSettings().root, identifier);
  if (!checked_in) return std::nullopt;
  std::vector<RunningApplicationRef> apps;
  for (const sim::CheckedIn& found : *checked_in) {
    auto app = std::make_shared<RunningApplication>();
    app->pid = found.pid;
    app->entry = found.entry;
    app->bundle = found.bundle;
    // Opened before the check-in is seen still held by the process with that
    // id, the descriptor is that very process's: the lock holder was alive
    // throughout, and so kept its id.
    app->pidfd = sim::OpenPidfd(found.pid);
    if (!sim::StillCheckedIn(found.entry, found.pid)) continue;
    sim::Watch(app->pidfd);
    apps.push_back(std::move(app));
  }
  // What this process opened counts from the launch on, as for
  // LaunchServices, until it has checked in itself.
  for (const std::shared_ptr<sim::Process>& child : sim::RunningChildren()) {
    if (child->identifier != identifier ||
        std::any_of(apps.begin(), apps.end(), [&child](const auto& app) {
          return app->pid == child->pid;
        }))
      continue;
    auto app = std::make_shared<RunningApplication>();
    app->bundle = child->bundle;
    app->launch = child;
    app->pid = child->pid;
    apps.push_back(std::move(app));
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
  if (sim::FaultAt("TerminateApp")) return;
  sim::Event event = sim::MakeEvent("app-terminate");
  event["pid"] = app->pid;
  event["path"] = app->bundle;
  // Never to a process that has ended or become another program.
  event["sent"] = app->launch ? app->launch->Signal(SIGTERM)
                              : sim::SignalIfStillCheckedIn(
                                    app->entry, app->pid, app->pidfd, SIGTERM);
  sim::RecordEvent(event);
}

}  // namespace platform
