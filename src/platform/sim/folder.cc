// The simulated Mac's folders held open by descriptor.

#include "platform/folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "platform/sim/faults.h"
#include "platform/sim/io.h"
#include "platform/sim/plist.h"
#include "platform/sim/session.h"

namespace platform {
namespace {

// Where the kernel says the folder is, a host path; empty when it cannot say
// or the folder was removed (told by the link count, not the link's suffix).
std::string HostPathOf(const FolderRef& folder) {
  struct stat st;
  std::error_code error;
  const std::string path =
      fstat(folder->fd, &st) == 0 && st.st_nlink != 0
          ? std::filesystem::read_symlink(
                "/proc/self/fd/" + std::to_string(folder->fd), error)
          : "";
  return path.starts_with('/') ? path : "";
}

}  // namespace

FolderRef OpenFolder(const URLRef& url) {
  if (sim::FaultAt("OpenFolder")) return nullptr;
  const std::string path = Path(url), host = sim::HostPath(path);
  // The Bin is private: nothing in it is opened. Nor is the volume's
  // .Trashes, which the user may not read.
  if (sim::IsVolumeTrashes(host)) return nullptr;
  if (path.empty() || sim::ReachesBin(host)) return nullptr;
  const int fd = sim::RetryOnEintr([&] {
    return open(host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  });
  return fd < 0 ? nullptr : std::make_shared<Folder>(fd);
}

std::string PathOfFolder(const FolderRef& folder) {
  if (sim::FaultAt("PathOfFolder")) return "";
  const std::string host = folder ? HostPathOf(folder) : "";
  return host.empty() ? "" : sim::MacPath(host);
}

std::optional<FileIdentity> IdentityOfFolder(const FolderRef& folder) {
  if (sim::FaultAt("IdentityOfFolder")) return std::nullopt;
  struct stat st;
  if (!folder || fstat(folder->fd, &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

std::optional<std::string> IdentifierInFolder(const FolderRef& folder) {
  if (sim::FaultAt("IdentifierInFolder")) return std::nullopt;
  // Nothing in the Bin is read, however it is reached: not through a folder
  // held since before it went there, nor through a link that leads there.
  const std::string here = folder ? HostPathOf(folder) : "";
  if (here.empty() || sim::ReachesBin(here + "/Contents/Info.plist"))
    return std::nullopt;
  return sim::InfoPlistStringAt(folder->fd, "Contents/Info.plist",
                                "CFBundleIdentifier");
}

}  // namespace platform
