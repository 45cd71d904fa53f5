// The workspace on the simulated Mac: links and Finder requests are
// recorded; an application is started, detached, unless it runs already,
// when it is brought to the front, as with the default open configuration.

#include "platform/workspace.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/sim/events.h"
#include "platform/sim/faults.h"
#include "platform/sim/io.h"
#include "platform/sim/objects.h"
#include "platform/sim/plist.h"
#include "platform/sim/process.h"
#include "platform/sim/session.h"

namespace platform {
namespace {

// Whether an app of the bundle at |resolved| (a host path, links resolved)
// runs: one that checked in, or one this process opened.
bool IsRunning(const std::string& resolved) {
  bool found = false;
  for (const sim::CheckedIn& app :
       sim::CheckedInAt(sim::CurrentSettings().root)
           .value_or(std::vector<sim::CheckedIn>{})) {
    bool in_bin = false;
    found |= sim::ResolveLinksOutsideBins(sim::HostPath(app.bundle), &in_bin) ==
                 resolved &&
             !in_bin;
    close(app.entry);
  }
  for (const auto& child : sim::RunningChildren())
    found |= child->resolved == resolved;
  return found;
}

// Starts the bundle's executable, detached, as an app opened.
bool Launch(const std::string& path, const std::string& bundle,
            const std::string& resolved) {
  const std::string plist = bundle + "/Contents/Info.plist";
  const auto name =
      sim::InfoPlistStringAt(AT_FDCWD, plist, "CFBundleExecutable");
  const auto identifier =
      sim::InfoPlistStringAt(AT_FDCWD, plist, "CFBundleIdentifier");
  // The executable is a file in Contents/MacOS itself, never a path.
  if (!name || name->find('/') != std::string::npos || !identifier)
    return false;
  const auto app =
      sim::Spawn(bundle + "/Contents/MacOS/" + *name, {}, true, true);
  if (!app) return false;
  app->bundle = path;
  app->resolved = resolved;
  app->identifier = *identifier;
  return true;
}

}  // namespace

void OpenURL(const URLRef& url) {
  if (sim::FaultAt("OpenURL") || !url) return;
  sim::Event event = sim::MakeEvent("open-url");
  event["url"] = url->text;
  sim::RecordEvent(event);
}

OpenConfigurationRef DefaultOpenConfiguration() {
  return std::make_shared<OpenConfiguration>();
}

void OpenApplicationAtURL(const URLRef& url, const OpenConfigurationRef&) {
  if (sim::FaultAt("OpenApplicationAtURL")) return;
  const std::string path = Path(url), bundle = sim::HostPath(path);
  bool in_bin = false;
  const std::string resolved = sim::ResolveLinksOutsideBins(bundle, &in_bin);
  // Nothing is started from the Bin, whose files cannot be read.
  const bool running = !in_bin && IsRunning(resolved);
  sim::Event event = sim::MakeEvent("open-app");
  event.update(
      {{"path", path},
       {"started", !in_bin && !running && Launch(path, bundle, resolved)},
       {"brought_to_front", running}});
  sim::RecordEvent(event);
}

void ActivateFileViewerSelectingURLs(const std::vector<URLRef>& urls) {
  if (sim::FaultAt("ActivateFileViewerSelectingURLs")) return;
  sim::Event event = sim::MakeEvent("reveal");
  event["paths"] = sim::Event::array();
  for (const URLRef& url : urls) event["paths"].push_back(Path(url));
  sim::RecordEvent(event);
}

}  // namespace platform
