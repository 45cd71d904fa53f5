// Folders held open on the simulated Mac: a descriptor of the folder itself,
// asked where it is through /proc/self/fd, as macOS's F_GETPATH asks the
// kernel.

#include "platform/folder.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/sim/bin.h"
#include "platform/sim/faults.h"
#include "platform/sim/io.h"
#include "platform/sim/objects.h"
#include "platform/sim/plist.h"
#include "platform/sim/session.h"

namespace platform {
namespace {

// Where the kernel says the item open at |fd| is, a host path; empty when
// it cannot say, or the item has been removed (which the link tells only by
// a suffix that a name can also have: its link count says it).
std::string HostPathOf(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_nlink == 0) return "";
  char target[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = readlink(link.c_str(), target, sizeof target);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target) return "";
  const std::string path(target, static_cast<std::size_t>(n));
  return path.starts_with('/') ? path : "";
}

}  // namespace

FolderRef OpenFolder(const URLRef& url) {
  if (sim::FaultAt("OpenFolder")) return nullptr;
  const std::string path = Path(url);
  if (path.empty()) return nullptr;
  const std::string host = sim::HostPath(path);
  // The Bin is private: nothing in it is opened.
  if (sim::ReachesBin(host)) return nullptr;
  int fd;
  do {
    fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  return std::make_shared<Folder>(fd);
}

std::string PathOfFolder(const FolderRef& folder) {
  if (sim::FaultAt("PathOfFolder")) return "";
  if (!folder) return "";
  const std::string host = HostPathOf(folder->fd);
  return host.empty() ? "" : sim::MacPath(host);
}

std::optional<std::string> IdentifierInFolder(const FolderRef& folder) {
  if (sim::FaultAt("IdentifierInFolder")) return std::nullopt;
  if (!folder) return std::nullopt;
  // Nothing in the Bin is opened for reading, however it is reached: not
  // through a folder held open since before it was moved there, nor through
  // a link that leads there. A folder that cannot say where it is is not
  // read either.
  const std::string here = HostPathOf(folder->fd);
  if (here.empty() || sim::ReachesBin(here + "/Contents/Info.plist"))
    return std::nullopt;
  int error = 0;
  const int file =
      sim::OpenRegularFileAt(folder->fd, "Contents/Info.plist", &error);
  if (file < 0) return std::nullopt;
  std::optional<std::string> identifier;
  if (!sim::LiesInBin(HostPathOf(file)))
    identifier = sim::InfoPlistStringIn(file, "CFBundleIdentifier");
  close(file);
  return identifier;
}

}  // namespace platform
