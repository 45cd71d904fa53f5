// Running applications on the simulated Mac: the current user's processes
// whose executable lies in a bundle's Contents/MacOS folder.

#include "platform/running_application.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <map>
#include <string_view>

#include "platform/sim/events.h"
#include "platform/sim/io.h"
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

// What the kernel appends to the executable's name once the file has been
// removed or replaced on disk.
constexpr std::string_view kDeleted = " (deleted)";

// How a failed look at /proc counts: as a process that is not there (gone,
// or not this user's to look at), unless the system was merely short of
// descriptors or memory, which says nothing about what runs.
sim::Lookup FailedLookup(int error) {
  return sim::IsResourceError(error) ? sim::Lookup::kUnknown
                                     : sim::Lookup::kGone;
}

// Looks up the executable of process |dir| (/proc/PID) into |executable|.
sim::Lookup ReadExecutable(const std::string& dir, std::string* executable) {
  const std::string link = dir + "/exe";
  char target[PATH_MAX];
  const ssize_t n = readlink(link.c_str(), target, sizeof target);
  if (n < 0) return FailedLookup(errno);
  if (n == 0 || static_cast<std::size_t>(n) >= sizeof target)
    return sim::Lookup::kGone;  // No path a bundle could be found in.
  executable->assign(target, static_cast<std::size_t>(n));
  // A process keeps running the file it was started from when that file is
  // replaced or removed: it is still an instance of the bundle it came from.
  // The name's suffix alone could belong to a file really named so; the
  // file's link count tells the two apart.
  struct stat st;
  if (executable->ends_with(kDeleted) && stat(link.c_str(), &st) == 0 &&
      st.st_nlink == 0)
    executable->resize(executable->size() - kDeleted.size());
  return sim::Lookup::kFound;
}

// One entry of /proc: added to |found| when it is a process of |user| that
// runs from a bundle with |identifier|. kUnknown when that could not be
// told. |identifiers| remembers each bundle's identifier for the scan.
sim::Lookup ExamineProcess(
    pid_t pid, uid_t user, const std::string& identifier,
    std::map<std::string, std::optional<std::string>>* identifiers,
    std::vector<Candidate>* found) {
  const std::string dir = "/proc/" + std::to_string(pid);
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return FailedLookup(errno);
  if (st.st_uid != user) return sim::Lookup::kGone;
  std::string executable;
  if (const sim::Lookup read = ReadExecutable(dir, &executable);
      read != sim::Lookup::kFound)
    return read;
  const std::string bundle = sim::EnclosingBundle(executable);
  if (bundle.empty()) return sim::Lookup::kGone;
  auto known = identifiers->find(bundle);
  if (known == identifiers->end()) {
    bool short_of_resources = false;
    std::optional<std::string> read =
        sim::InfoPlistString(bundle, "CFBundleIdentifier", &short_of_resources);
    if (short_of_resources) return sim::Lookup::kUnknown;
    known = identifiers->emplace(bundle, std::move(read)).first;
  }
  if (known->second != identifier) return sim::Lookup::kGone;
  // The id may have passed to another process since the executable was
  // read. Reading it again after the start time ties the two together;
  // opening the process later checks the start time once more.
  sim::ProcessStat stat;
  if (const sim::Lookup read = sim::ReadProcessStat(pid, &stat);
      read != sim::Lookup::kFound)
    return read;
  std::string again;
  if (const sim::Lookup read = ReadExecutable(dir, &again);
      read != sim::Lookup::kFound)
    return read;
  if (again != executable) return sim::Lookup::kGone;
  found->push_back({pid, stat.start_time, bundle});
  return sim::Lookup::kFound;
}

// The process id that an entry of /proc is named after; absent for the
// entries that are not processes.
std::optional<pid_t> ProcessId(std::string_view name) {
  pid_t pid = 0;
  const auto [end, error] =
      std::from_chars(name.data(), name.data() + name.size(), pid);
  if (name.empty() || error != std::errc() ||
      end != name.data() + name.size() || pid <= 0)
    return std::nullopt;
  return pid;
}

// The current user's processes that run from a bundle with |identifier|,
// oldest first. Absent when /proc could not be read through: then nothing
// can be said about what runs.
std::optional<std::vector<Candidate>> FindCandidates(
    const std::string& identifier) {
  DIR* proc = opendir("/proc");
  if (!proc) return std::nullopt;
  const uid_t user = geteuid();
  std::map<std::string, std::optional<std::string>> identifiers;
  std::vector<Candidate> found;
  bool complete = true;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(proc);
    if (!entry) {
      complete = errno == 0;
      break;
    }
    const std::optional<pid_t> pid = ProcessId(entry->d_name);
    if (!pid) continue;
    if (ExamineProcess(*pid, user, identifier, &identifiers, &found) ==
        sim::Lookup::kUnknown) {
      complete = false;
      break;
    }
  }
  closedir(proc);
  if (!complete) return std::nullopt;
  std::sort(found.begin(), found.end(),
            [](const Candidate& a, const Candidate& b) {
              return a.start_time != b.start_time ? a.start_time < b.start_time
                                                  : a.pid < b.pid;
            });
  return found;
}

}  // namespace

std::optional<std::vector<RunningApplicationRef>>
RunningApplicationsWithBundleIdentifier(const std::string& identifier) {
  const std::optional<std::vector<Candidate>> candidates =
      FindCandidates(identifier);
  if (!candidates) return std::nullopt;
  std::vector<RunningApplicationRef> apps;
  for (const Candidate& candidate : *candidates) {
    std::shared_ptr<sim::Process> process;
    switch (sim::Process::Open(candidate.pid, candidate.start_time, &process)) {
      case sim::Lookup::kGone:
        continue;  // Gone since it was found.
      case sim::Lookup::kUnknown:
        return std::nullopt;
      case sim::Lookup::kFound:
        break;
    }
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
