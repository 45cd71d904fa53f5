// Running applications on the simulated Mac: the current user's processes
// whose executable lies in a bundle's Contents/MacOS folder. A process whose
// executable cannot be read, and which may be such an instance, leaves the
// list untold rather than passed over.

#include "platform/running_application.h"

#include <dirent.h>
#include <fcntl.h>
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
#include "platform/sim/session.h"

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
// Most levels climbed from a folder on the way to the simulated Mac's root.
constexpr int kMaxClimb = 4096;

// How a failed look at /proc counts: as a process that is not there (gone,
// or not this user's to look at), unless the system was merely short of
// descriptors or memory, which says nothing about what runs.
sim::Lookup FailedLookup(int error) {
  return sim::IsResourceError(error) ? sim::Lookup::kUnknown
                                     : sim::Lookup::kGone;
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

// Reads the start of the file |path| of /proc, at most |limit| bytes.
sim::Lookup ReadProcFile(const std::string& path, std::size_t limit,
                         std::string* text) {
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return FailedLookup(errno);
  const int error = sim::ReadUpTo(fd, limit, text);
  close(fd);
  return error == 0 ? sim::Lookup::kFound : FailedLookup(error);
}

// Whether process |dir| (/proc/PID) is |user|'s: by its real user id, the
// first of its status's "Uid:" line. (The owner of the folder is its
// effective user, and root whenever it is not dumpable.)
sim::Lookup CheckUser(const std::string& dir, uid_t user) {
  // The ids come well before the list of groups, which may be long.
  std::string status;
  if (const sim::Lookup read = ReadProcFile(dir + "/status", 4096, &status);
      read != sim::Lookup::kFound)
    return read;
  const std::size_t line = status.find("\nUid:");
  if (line == std::string::npos) return sim::Lookup::kUnknown;
  const std::size_t start = status.find_first_not_of(" \t", line + 5);
  uid_t real = 0;
  const char* first = status.data() + std::min(start, status.size());
  const auto [end, error] =
      std::from_chars(first, status.data() + status.size(), real);
  if (error != std::errc() || end == first) return sim::Lookup::kUnknown;
  return real == user ? sim::Lookup::kFound : sim::Lookup::kGone;
}

// What a look at a process's executable found.
enum class Executable {
  kFound,
  kNone,     // It has none (it has exited, or is the kernel's) or is gone.
  kHidden,   // It cannot be read: not dumpable, or its path is too long.
  kUnknown,  // The system was short of descriptors or memory.
};

// Reads the executable link |link| (/proc/PID/exe or a thread's) into
// |executable|.
Executable ReadExecutableLink(const std::string& link,
                              std::string* executable) {
  char target[PATH_MAX];
  const ssize_t n = readlink(link.c_str(), target, sizeof target);
  if (n < 0 && sim::IsResourceError(errno)) return Executable::kUnknown;
  if (n < 0)
    return errno == ENOENT || errno == ESRCH ? Executable::kNone
                                             : Executable::kHidden;
  if (n == 0) return Executable::kNone;
  if (static_cast<std::size_t>(n) >= sizeof target)
    return Executable::kHidden;  // Perhaps cut short.
  executable->assign(target, static_cast<std::size_t>(n));
  // A process keeps running the file it was started from when that file is
  // replaced or removed: it is still an instance of the bundle it came from.
  // The name's suffix alone could belong to a file really named so; the
  // file's link count tells the two apart.
  struct stat st;
  if (executable->ends_with(kDeleted) && stat(link.c_str(), &st) == 0 &&
      st.st_nlink == 0)
    executable->resize(executable->size() - kDeleted.size());
  return Executable::kFound;
}

// The executable of process |dir| (/proc/PID) when its main thread has
// ended: any live thread's. When it is hidden, |hidden_in| names the folder
// of such a thread (/proc/PID/task/TID), where the rest of what it runs can
// be looked at.
Executable ReadThreadExecutable(const std::string& dir, std::string* executable,
                                std::string* hidden_in) {
  DIR* tasks = opendir((dir + "/task").c_str());
  if (!tasks)
    return sim::IsResourceError(errno) ? Executable::kUnknown
                                       : Executable::kNone;
  Executable found = Executable::kNone;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(tasks);
    if (!entry) {
      if (sim::IsResourceError(errno)) found = Executable::kUnknown;
      break;
    }
    if (!ProcessId(entry->d_name)) continue;
    const std::string task = dir + "/task/" + entry->d_name;
    const Executable read = ReadExecutableLink(task + "/exe", executable);
    if (read == Executable::kFound || read == Executable::kUnknown) {
      found = read;
      break;
    }
    if (read == Executable::kHidden && found == Executable::kNone) {
      found = Executable::kHidden;
      *hidden_in = task;
    }
  }
  closedir(tasks);
  return found;
}

// The executable of process |dir| (/proc/PID): its main thread's, or, when
// that thread has ended, any live thread's. |hidden_in| as above, or |dir|.
Executable ReadExecutable(const std::string& dir, std::string* executable,
                          std::string* hidden_in) {
  *hidden_in = dir;
  const Executable main = ReadExecutableLink(dir + "/exe", executable);
  return main == Executable::kNone
             ? ReadThreadExecutable(dir, executable, hidden_in)
             : main;
}

// What the thread |task| (a /proc folder) was started as: the first
// argument of its command line. Empty when it has none, or one so long that
// no file could be opened by it.
sim::Lookup ReadProgram(const std::string& task, std::string* program) {
  std::string text;
  if (const sim::Lookup read = ReadProcFile(task + "/cmdline", PATH_MAX, &text);
      read != sim::Lookup::kFound)
    return read;
  const std::size_t end = text.find('\0');
  program->assign(end == std::string::npos ? "" : text.substr(0, end));
  return sim::Lookup::kFound;
}

// The bundles that |program|, as the thread |task| was started, names the
// executable of. A relative name is taken in the thread's working folder,
// by its path when that can be read, and else through the folder's link in
// /proc (the path may be too long to be read in one piece).
std::vector<std::string> BundlesNamed(const std::string& task,
                                      const std::string& program) {
  std::vector<std::string> bundles;
  if (program.empty()) return bundles;
  if (program.front() == '/') {
    bundles.push_back(sim::EnclosingBundle(sim::NormalizePath(program)));
    return bundles;
  }
  char cwd[PATH_MAX];
  const ssize_t n = readlink((task + "/cwd").c_str(), cwd, sizeof cwd);
  if (n > 0 && static_cast<std::size_t>(n) < sizeof cwd) {
    bundles.push_back(sim::EnclosingBundle(sim::NormalizePath(
        std::string(cwd, static_cast<std::size_t>(n)) + "/" + program)));
  }
  // Through the link, ".." would lead above the folder rather than out of
  // the bundle: a name with it is left to the path.
  if (("/" + program + "/").find("/../") == std::string::npos) {
    bundles.push_back(sim::EnclosingBundle(task + "/cwd" +
                                           sim::NormalizePath("/" + program)));
  }
  return bundles;
}

// Whether the folder |fd| lies in the simulated Mac: its root is met on the
// way up from the folder to the host's "/". A folder deeper than can be
// climbed counts as in it.
sim::Lookup IsInSimulatedMac(int fd) {
  const std::string& root = sim::CurrentSettings().root;
  if (root == "/") return sim::Lookup::kFound;
  struct stat top;
  if (stat(root.c_str(), &top) != 0) return FailedLookup(errno);
  int folder = dup(fd);
  if (folder < 0) return FailedLookup(errno);
  sim::Lookup inside = sim::Lookup::kFound;
  for (int level = 0; level < kMaxClimb; ++level) {
    struct stat here;
    if (fstat(folder, &here) != 0) {
      inside = FailedLookup(errno);
      break;
    }
    if (here.st_dev == top.st_dev && here.st_ino == top.st_ino) break;
    const int parent = openat(folder, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat above;
    if (parent < 0 || fstat(parent, &above) != 0) {
      inside = parent < 0 ? FailedLookup(errno) : sim::Lookup::kUnknown;
      if (parent >= 0) close(parent);
      break;
    }
    close(folder);
    folder = parent;
    if (above.st_dev == here.st_dev && above.st_ino == here.st_ino) {
      inside = sim::Lookup::kGone;  // The host's "/", with no root on the way.
      break;
    }
  }
  close(folder);
  return inside;
}

// Whether the bundle at |bundle| has |identifier| and lies in the simulated
// Mac.
sim::Lookup IsBundleWithIdentifier(const std::string& bundle,
                                   const std::string& identifier) {
  if (bundle.empty()) return sim::Lookup::kGone;
  bool short_of_resources = false;
  const std::optional<std::string> read =
      sim::InfoPlistString(bundle, "CFBundleIdentifier", &short_of_resources);
  if (short_of_resources) return sim::Lookup::kUnknown;
  if (read != identifier) return sim::Lookup::kGone;
  int fd;
  do {
    fd = open(bundle.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return FailedLookup(errno);
  const sim::Lookup inside = IsInSimulatedMac(fd);
  close(fd);
  return inside;
}

// Whether a process whose executable is hidden may be an instance of the
// bundle with |identifier|: the thread |task| (a /proc folder) was started
// as the executable of such a bundle. kFound when it may.
sim::Lookup MayBeInstance(const std::string& task,
                          const std::string& identifier) {
  std::string program;
  if (const sim::Lookup read = ReadProgram(task, &program);
      read != sim::Lookup::kFound)
    return read;
  for (const std::string& bundle : BundlesNamed(task, program)) {
    const sim::Lookup named = IsBundleWithIdentifier(bundle, identifier);
    if (named != sim::Lookup::kGone) return named;
  }
  return sim::Lookup::kGone;
}

// The executable of process |dir| (/proc/PID) when it is |user|'s, into
// |executable|. kGone when it is not |user|'s or has no executable; kUnknown
// when that could not be told, and also when its executable cannot be read
// and it may be an instance of the bundle with |identifier|: such a process
// is not passed over on a guess, nor is a request sent to it on one.
sim::Lookup UsersExecutable(const std::string& dir, uid_t user,
                            const std::string& identifier,
                            std::string* executable) {
  std::string task = dir;
  Executable link = ReadExecutableLink(dir + "/exe", executable);
  // Most processes run a program outside any bundle: whoever's they are,
  // they are no instance, and their owner need not be looked up.
  if (link == Executable::kFound && sim::EnclosingBundle(*executable).empty())
    return sim::Lookup::kGone;
  if (link == Executable::kUnknown) return sim::Lookup::kUnknown;
  if (const sim::Lookup mine = CheckUser(dir, user);
      mine != sim::Lookup::kFound)
    return mine;
  if (link == Executable::kNone)
    link = ReadThreadExecutable(dir, executable, &task);
  switch (link) {
    case Executable::kFound:
      return sim::Lookup::kFound;
    case Executable::kNone:
      return sim::Lookup::kGone;
    case Executable::kHidden:
      return MayBeInstance(task, identifier) == sim::Lookup::kGone
                 ? sim::Lookup::kGone
                 : sim::Lookup::kUnknown;
    case Executable::kUnknown:
      break;
  }
  return sim::Lookup::kUnknown;
}

// Whether the bundle at |bundle| has |identifier|, as |identifiers|
// remembers it for the scan or else as its Info.plist says.
sim::Lookup HasIdentifier(
    const std::string& bundle, const std::string& identifier,
    std::map<std::string, std::optional<std::string>>* identifiers) {
  auto known = identifiers->find(bundle);
  if (known == identifiers->end()) {
    bool short_of_resources = false;
    std::optional<std::string> read =
        sim::InfoPlistString(bundle, "CFBundleIdentifier", &short_of_resources);
    if (short_of_resources) return sim::Lookup::kUnknown;
    known = identifiers->emplace(bundle, std::move(read)).first;
  }
  return known->second == identifier ? sim::Lookup::kFound : sim::Lookup::kGone;
}

// One entry of /proc: added to |found| when it is a process of |user| that
// runs from a bundle with |identifier|. kUnknown when that could not be
// told (see UsersExecutable). |identifiers| remembers each bundle's
// identifier for the scan.
sim::Lookup ExamineProcess(
    pid_t pid, uid_t user, const std::string& identifier,
    std::map<std::string, std::optional<std::string>>* identifiers,
    std::vector<Candidate>* found) {
  const std::string dir = "/proc/" + std::to_string(pid);
  std::string executable;
  if (const sim::Lookup read =
          UsersExecutable(dir, user, identifier, &executable);
      read != sim::Lookup::kFound)
    return read;
  const std::string bundle = sim::EnclosingBundle(executable);
  if (bundle.empty()) return sim::Lookup::kGone;
  if (const sim::Lookup named = HasIdentifier(bundle, identifier, identifiers);
      named != sim::Lookup::kFound)
    return named;
  // The id may have passed to another process since the executable was
  // read. Reading it again after the start time ties the two together;
  // opening the process later checks the start time once more.
  sim::ProcessStat stat;
  if (const sim::Lookup read = sim::ReadProcessStat(pid, &stat);
      read != sim::Lookup::kFound)
    return read;
  std::string again;
  std::string task;
  switch (ReadExecutable(dir, &again, &task)) {
    case Executable::kFound:
      break;
    case Executable::kNone:
      return sim::Lookup::kGone;
    case Executable::kHidden:  // An instance a moment ago, hidden since.
    case Executable::kUnknown:
      return sim::Lookup::kUnknown;
  }
  if (again != executable) return sim::Lookup::kGone;
  found->push_back({pid, stat.start_time, bundle});
  return sim::Lookup::kFound;
}

// The current user's processes that run from a bundle with |identifier|,
// oldest first. Absent when /proc could not be read through, or a process
// that may be such an instance could not be looked at: then nothing can be
// said about what runs.
std::optional<std::vector<Candidate>> FindCandidates(
    const std::string& identifier) {
  DIR* proc = opendir("/proc");
  if (!proc) return std::nullopt;
  const uid_t user = getuid();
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
