// Running applications on the simulated Mac: the current user's processes
// whose executable lies in a bundle's Contents/MacOS folder.

#include "platform/running_application.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <map>

#include "platform/sim/events.h"
#include "platform/sim/objects.h"
#include "platform/sim/paths.h"
#include "platform/sim/plist.h"

namespace platform {
namespace {

struct Candidate {
  pid_t pid;
  uint64_t start_time;
  std::string bundle;  // A host path.
};

std::string ReadLink(const std::string& path) {
  char target[PATH_MAX];
  const ssize_t n = readlink(path.c_str(), target, sizeof target);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target) return "";
  return std::string(target, static_cast<std::size_t>(n));
}

// The current user's processes that run from a bundle with |identifier|.
std::vector<Candidate> FindCandidates(const std::string& identifier) {
  std::vector<Candidate> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  const uid_t user = geteuid();
  std::map<std::string, std::optional<std::string>> identifiers;
  while (const dirent* entry = readdir(proc)) {
    const std::string name = entry->d_name;
    if (name.empty() ||
        name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    const std::string dir = "/proc/" + name;
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || st.st_uid != user) continue;
    const std::string executable = ReadLink(dir + "/exe");
    if (executable.empty() || executable.ends_with(" (deleted)")) continue;
    const std::string bundle = sim::EnclosingBundle(executable);
    if (bundle.empty()) continue;
    auto known = identifiers.find(bundle);
    if (known == identifiers.end()) {
      known = identifiers
                  .emplace(bundle,
                           sim::InfoPlistString(bundle, "CFBundleIdentifier"))
                  .first;
    }
    if (known->second != identifier) continue;
    // The id may have passed to another process since the executable was
    // read. Reading it again after the start time ties the two together;
    // opening the process later checks the start time once more.
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    const std::optional<uint64_t> start = sim::ProcessStartTime(pid);
    if (start && ReadLink(dir + "/exe") == executable)
      found.push_back({pid, *start, bundle});
  }
  closedir(proc);
  std::sort(found.begin(), found.end(),
            [](const Candidate& a, const Candidate& b) {
              return a.start_time != b.start_time ? a.start_time < b.start_time
                                                  : a.pid < b.pid;
            });
  return found;
}

}  // namespace

std::vector<RunningApplicationRef> RunningApplicationsWithBundleIdentifier(
    const std::string& identifier) {
  std::vector<RunningApplicationRef> apps;
  for (const Candidate& candidate : FindCandidates(identifier)) {
    std::shared_ptr<sim::Process> process =
        sim::Process::Open(candidate.pid, candidate.start_time);
    if (!process) continue;  // Gone since it was found.
    auto app = std::make_shared<RunningApplication>();
    app->process = std::move(process);
    app->bundle = sim::MacPath(candidate.bundle);
    apps.push_back(std::move(app));
  }
  return apps;
}

URLRef BundleURL(const RunningApplicationRef& app) {
  if (app->bundle.empty()) return nullptr;
  return FileURLWithPath(app->bundle);
}

void Terminate(const RunningApplicationRef& app) {
  sim::Event event = sim::MakeEvent("app-terminate");
  event["pid"] = app->process->pid();
  event["path"] = app->bundle;
  sim::RecordEvent(event);
  app->process->Signal(SIGTERM);
}

bool IsTerminated(const RunningApplicationRef& app) {
  return app->process->HasExited();
}

}  // namespace platform
