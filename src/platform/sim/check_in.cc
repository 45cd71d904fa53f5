#include "platform/sim/check_in.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <nlohmann/json.hpp>

#include "platform/sim/io.h"
#include "platform/sim/session.h"

namespace sim {
namespace {

constexpr std::size_t kMaxEntry = 64 * 1024;

std::optional<pid_t> ProcessId(std::string_view name) {
  pid_t pid = 0;
  const auto [end, error] =
      std::from_chars(name.data(), name.data() + name.size(), pid);
  if (name.empty() || error != std::errc() ||
      end != name.data() + name.size() || pid <= 0)
    return std::nullopt;
  return pid;
}

// The entry open at |fd| read into |app|; false when it is not one.
bool ReadEntry(int fd, CheckedIn* app) {
  std::string text;
  if (ReadAll(fd, kMaxEntry, &text) != 0) return false;
  const nlohmann::json entry =
      nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!entry.is_object()) return false;
  const auto bundle = entry.find("bundle");
  const auto identifier = entry.find("identifier");
  const auto since = entry.find("since");
  if (bundle == entry.end() || !bundle->is_string() ||
      identifier == entry.end() || !identifier->is_string() ||
      since == entry.end() || !since->is_number_integer())
    return false;
  app->bundle = bundle->get<std::string>();
  app->identifier = identifier->get<std::string>();
  app->since = since->get<int64_t>();
  return true;
}

// fcntl(2) with |command| and a lock of |type| over the whole of |fd|'s
// file, again while interrupted; |*lock| holds what the kernel answered.
int WholeFileLock(int fd, int command, short type, struct flock* lock) {
  *lock = {};
  lock->l_type = type;
  lock->l_whence = SEEK_SET;
  int result;
  do {
    result = fcntl(fd, command, lock);
  } while (result != 0 && errno == EINTR);
  return result;
}

int64_t Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

std::string CheckInFolder(const std::string& root) {
  return (root == "/" ? "" : root) + "/private/var/run/running-applications";
}

bool CheckIn(const std::string& bundle) {
  const std::string& root = CurrentSettings().root;
  // Only a simulated Mac has the folder; the host's "/" has none.
  struct stat st;
  const std::string var = (root == "/" ? "" : root) + "/private/var";
  if (stat(var.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  const std::string folder = CheckInFolder(root);
  mkdir((var + "/run").c_str(), 0755);
  mkdir(folder.c_str(), 0755);
  const std::optional<std::string> identifier = InfoPlistStringAt(
      AT_FDCWD, bundle + "/Contents/Info.plist", "CFBundleIdentifier");
  if (!identifier) return false;
  const nlohmann::json entry = {{"bundle", MacPath(bundle)},
                                {"identifier", *identifier},
                                {"since", Now()}};
  const std::string text =
      entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  const std::string name = folder + "/" + std::to_string(getpid());
  const std::string draft = folder + "/." + std::to_string(getpid());
  int fd;
  do {
    fd = open(draft.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  // Locked before it can be seen, and for as long as this program runs. A
  // record lock, not flock(2): it belongs to this process alone (a child
  // made by fork does not inherit it), and the kernel lets it go when this
  // process ends or closes a descriptor of the file, as exec does with this
  // close-on-exec one.
  struct flock whole;
  if (WholeFileLock(fd, F_SETLKW, F_WRLCK, &whole) != 0 ||
      Write(fd, text) != text.size() ||
      rename(draft.c_str(), name.c_str()) != 0) {
    unlink(draft.c_str());
    close(fd);
    return false;
  }
  return true;  // The descriptor stays open, on purpose.
}

std::optional<std::vector<CheckedIn>> CheckedInAt(
    const std::string& root, const std::optional<std::string>& identifier) {
  DIR* folder = opendir(CheckInFolder(root).c_str());
  if (!folder) {
    if (errno == ENOENT) return std::vector<CheckedIn>{};
    return std::nullopt;
  }
  std::vector<CheckedIn> apps;
  bool complete = true;
  for (;;) {
    errno = 0;
    const dirent* item = readdir(folder);
    if (!item) {
      complete = errno == 0;
      break;
    }
    CheckedIn app;
    const std::optional<pid_t> pid = ProcessId(item->d_name);
    // This process's own entry is never opened: closing it again would let
    // go of its lock.
    if (!pid || *pid == getpid()) continue;
    app.pid = *pid;
    do {
      app.entry = openat(dirfd(folder), item->d_name,
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    } while (app.entry < 0 && errno == EINTR);
    // Whatever stands under a process id and cannot be read through may be
    // an app that runs: no list rather than one without it.
    if (app.entry < 0) {
      complete = false;
      break;
    }
    if (!StillCheckedIn(app.entry, app.pid)) {
      close(app.entry);
      continue;
    }
    if (!ReadEntry(app.entry, &app)) {
      close(app.entry);
      complete = false;
      break;
    }
    if (identifier && app.identifier != *identifier) {
      close(app.entry);
      continue;
    }
    apps.push_back(std::move(app));
  }
  closedir(folder);
  if (!complete) {
    for (const CheckedIn& app : apps) close(app.entry);
    return std::nullopt;
  }
  std::sort(apps.begin(), apps.end(),
            [](const CheckedIn& a, const CheckedIn& b) {
              return a.since != b.since ? a.since < b.since : a.pid < b.pid;
            });
  return apps;
}

bool StillCheckedIn(int entry, pid_t pid) {
  // The checked-in process holds a write lock over its entry for as long as
  // it runs as that program; asking who holds it takes no lock, and so
  // disturbs no one. Held by another process id, the entry is not that
  // process's check-in. A failure to ask counts as still running, so that
  // nothing is taken for gone on a guess.
  struct flock holder;
  if (WholeFileLock(entry, F_GETLK, F_RDLCK, &holder) != 0) return true;
  return holder.l_type != F_UNLCK && holder.l_pid == pid;
}

}  // namespace sim
