#include "platform/sim/check_in.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/sim/plist.h"
#include "platform/sim/session.h"

namespace sim {
namespace {

// The entry open at |fd| read into |app|; false when it is not one.
bool ReadEntry(int fd, CheckedIn* app) {
  char text[4096];
  const ssize_t n = read(fd, text, sizeof text);
  const nlohmann::json entry = nlohmann::json::parse(
      text, text + std::max<ssize_t>(n, 0), nullptr, /*exceptions=*/false);
  if (!entry.is_object()) return false;
  const nlohmann::json none;
  const nlohmann::json bundle = entry.value("bundle", none);
  const nlohmann::json identifier = entry.value("identifier", none);
  const nlohmann::json since = entry.value("since", none);
  if (!bundle.is_string() || !identifier.is_string() ||
      !since.is_number_integer())
    return false;
  app->bundle = bundle.get<std::string>();
  app->identifier = identifier.get<std::string>();
  app->since = since.get<int64_t>();
  return true;
}

// fcntl(2) with |command| and a lock of |type| over the whole of |fd|'s file.
bool WholeFileLock(int fd, int command, short type, struct flock* lock) {
  *lock = {};
  lock->l_type = type;
  lock->l_whence = SEEK_SET;
  return fcntl(fd, command, lock) == 0;
}

}  // namespace

std::string CheckInFolder(const std::string& root) {
  return (root == "/" ? "" : root) + "/private/var/run/running-applications";
}

bool CheckIn(const std::string& bundle) {
  // Made when missing, in /private/var, which the host's "/" has not.
  const std::string folder = CheckInFolder(CurrentSettings().root);
  mkdir(folder.substr(0, folder.rfind('/')).c_str(), 0755);
  mkdir(folder.c_str(), 0755);
  const std::optional<std::string> identifier = InfoPlistStringAt(
      AT_FDCWD, bundle + "/Contents/Info.plist", "CFBundleIdentifier");
  if (!identifier) return false;
  const nlohmann::json entry = {
      {"bundle", MacPath(bundle)},
      {"identifier", *identifier},
      {"since", std::chrono::duration_cast<std::chrono::nanoseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count()}};
  const std::string text =
      entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  const std::string name = folder + "/" + std::to_string(getpid());
  const std::string draft = folder + "/." + std::to_string(getpid());
  const int fd =
      open(draft.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // Locked before it can be seen, and for as long as this program runs. A
  // record lock, not flock(2): it belongs to this process alone (a child
  // made by fork does not inherit it), and the kernel lets it go when this
  // process ends or closes a descriptor of the file, as exec does with this
  // close-on-exec one. The descriptor stays open, on purpose.
  struct flock whole;
  if (fd >= 0 && WholeFileLock(fd, F_SETLK, F_WRLCK, &whole) &&
      write(fd, text.data(), text.size()) ==
          static_cast<ssize_t>(text.size()) &&
      rename(draft.c_str(), name.c_str()) == 0)
    return true;
  unlink(draft.c_str());
  if (fd >= 0) close(fd);
  return false;
}

std::optional<std::vector<CheckedIn>> CheckedInAt(
    const std::string& root, const std::optional<std::string>& identifier) {
  std::vector<CheckedIn> apps;
  std::error_code error;
  std::filesystem::directory_iterator item(CheckInFolder(root), error);
  if (error == std::errc::no_such_file_or_directory) return apps;
  bool complete = !error;
  for (; complete && item != std::filesystem::directory_iterator();
       item.increment(error)) {
    CheckedIn app;
    const std::string name = item->path().filename();
    app.pid = std::atoi(name.c_str());
    // This process's own entry is never opened: closing it again would let
    // go of its lock.
    if (app.pid <= 0 || std::to_string(app.pid) != name || app.pid == getpid())
      continue;
    app.entry = open(item->path().c_str(),
                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // Whatever stands under a process id and cannot be read through may be
    // an app that runs: no list rather than one without it.
    complete = app.entry >= 0;
    const bool live = complete && StillCheckedIn(app.entry, app.pid);
    complete = complete && (!live || ReadEntry(app.entry, &app));
    if (live && complete && (!identifier || app.identifier == *identifier))
      apps.push_back(std::move(app));
    else if (app.entry >= 0)
      close(app.entry);
  }
  if (!complete || error) {
    for (const CheckedIn& app : apps) close(app.entry);
    return std::nullopt;
  }
  std::sort(apps.begin(), apps.end(), [](const auto& a, const auto& b) {
    return a.since != b.since ? a.since < b.since : a.pid < b.pid;
  });
  return apps;
}

bool StillCheckedIn(int entry, pid_t pid) {
  // Asking who holds the lock takes none, and so disturbs no one. A failure
  // to ask counts as still running: nothing is taken for gone on a guess.
  struct flock holder;
  if (!WholeFileLock(entry, F_GETLK, F_RDLCK, &holder)) return true;
  return holder.l_type != F_UNLCK && holder.l_pid == pid;
}

bool SignalIfStillCheckedIn(int entry, pid_t pid, int pidfd, int signal) {
  if (!StillCheckedIn(entry, pid)) return false;
  if (pidfd >= 0 &&
      syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0)
    return true;
  // By id right after the test (ENOSYS, as a seccomp filter may give): the
  // id could only have passed on in the moment between. ESRCH: it ended.
  return (pidfd < 0 || errno != ESRCH) && kill(pid, signal) == 0;
}

}  // namespace sim
