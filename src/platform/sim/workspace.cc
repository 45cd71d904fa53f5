// The workspace on the simulated Mac: links and Finder requests are recorded;
// an application is really started, detached, unless it runs already, when
// it is brought to the front instead, as with macOS's default open
// configuration.

#include "platform/workspace.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/sim/bin.h"
#include "platform/sim/events.h"
#include "platform/sim/faults.h"
#include "platform/sim/objects.h"
#include "platform/sim/plist.h"
#include "platform/sim/session.h"

namespace platform {
namespace {

// Whether an application of the bundle at |resolved| (a host path, links
// resolved) runs: one that checked in, or one this process opened.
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
  for (const std::shared_ptr<sim::Process>& child : sim::RunningChildren())
    found |= child->resolved == resolved;
  return found;
}

// Starts the bundle's executable, detached, and remembers it as an app
// opened; false when it cannot be started.
bool Launch(const std::string& path, const std::string& bundle,
            const std::string& resolved) {
  const std::string plist = bundle + "/Contents/Info.plist";
  const std::optional<std::string> name =
      sim::InfoPlistStringAt(AT_FDCWD, plist, "CFBundleExecutable");
  const std::optional<std::string> identifier =
      sim::InfoPlistStringAt(AT_FDCWD, plist, "CFBundleIdentifier");
  // The executable is a file in Contents/MacOS itself, never a path.
  if (!name || name->find('/') != std::string::npos || !identifier)
    return false;
  std::shared_ptr<sim::Process> process =
      sim::Spawn(bundle + "/Contents/MacOS/" + *name, {}, true, true);
  if (!process) return false;
  process->bundle = path;
  process->resolved = resolved;
  process->identifier = *identifier;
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
  const std::string path = Path(url);
  const std::string bundle = sim::HostPath(path);
  bool reached_bin = false;
  const std::string resolved =
      sim::ResolveLinksOutsideBins(bundle, &reached_bin);
  // Nothing is started from the Bin, whose files cannot be read.
  const bool running = !reached_bin && IsRunning(resolved);
  const bool started =
      !reached_bin && !running && Launch(path, bundle, resolved);
  sim::Event event = sim::MakeEvent("open-app");
  event["path"] = path;
  event["started"] = started;
  event["brought_to_front"] = running;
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
