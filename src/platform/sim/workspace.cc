// The workspace on the simulated Mac: links and Finder requests are recorded;
// an application is really started, detached.

#include "platform/workspace.h"

#include "platform/sim/events.h"
#include "platform/sim/objects.h"
#include "platform/sim/paths.h"
#include "platform/sim/plist.h"
#include "platform/sim/process.h"

namespace platform {
namespace {

// A bundle's executable must name a file in Contents/MacOS itself, never a
// path that leads elsewhere.
bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find('/') == std::string::npos;
}

}  // namespace

void OpenURL(const URLRef& url) {
  if (!url) return;
  sim::Event event = sim::MakeEvent("open-url");
  event["url"] = url->text;
  sim::RecordEvent(event);
}

OpenConfigurationRef DefaultOpenConfiguration() {
  return std::make_shared<OpenConfiguration>();
}

void OpenApplicationAtURL(const URLRef& url, const OpenConfigurationRef&) {
  const std::string path = Path(url);
  const std::string bundle = sim::HostPath(path);
  const std::optional<std::string> name =
      sim::InfoPlistString(bundle, "CFBundleExecutable");
  bool started = false;
  if (name && IsPlainFileName(*name)) {
    sim::Process::SpawnOptions options;
    options.detach = true;
    // Not waited for: a child left running is reaped once it exits.
    started = sim::Process::Spawn(bundle + "/Contents/MacOS/" + *name, {},
                                  options) != nullptr;
  }
  sim::Event event = sim::MakeEvent("open-app");
  event["path"] = path;
  event["started"] = started;
  sim::RecordEvent(event);
}

void ActivateFileViewerSelectingURLs(const std::vector<URLRef>& urls) {
  sim::Event event = sim::MakeEvent("reveal");
  event["paths"] = sim::Event::array();
  for (const URLRef& url : urls) event["paths"].push_back(Path(url));
  sim::RecordEvent(event);
}

}  // namespace platform
