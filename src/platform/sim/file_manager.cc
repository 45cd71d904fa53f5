// The simulated Mac's file manager: what is at a path, and the move to the
// Bin.

#include "platform/file_manager.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/sim/events.h"
#include "platform/sim/faults.h"
#include "platform/sim/io.h"
#include "platform/sim/objects.h"
#include "platform/sim/session.h"
#include "platform/url.h"

namespace platform {
namespace {

// Renames the host item |item| into the host folder |bin| under the first
// free name: "Tesvar.app", "Tesvar 2.app", ... The new host path, or empty.
std::string RenameIntoBin(const std::string& item, const std::string& name,
                          const std::string& bin) {
  const std::size_t dot = name.rfind('.');
  const std::size_t stem = dot == 0 || dot == name.npos ? name.size() : dot;
  for (int n = 1; n == 1 || (errno == EEXIST && n <= 10000); ++n) {
    std::string target = bin + "/" + name.substr(0, stem);
    if (n > 1) target.append(" ").append(std::to_string(n));
    target += name.substr(stem);
    if (sim::RetryOnEintr([&] {
          return renameat2(AT_FDCWD, item.c_str(), AT_FDCWD, target.c_str(),
                           RENAME_NOREPLACE);
        }) == 0)
      return target;
  }
  return "";
}

// The volume's own Bin, made as macOS makes it: .Trashes at the volume's
// root, root's, which every user may search and write but not read
// (d-wx-wx-wt), and in it one folder for each user, the user's alone.
std::string MakeVolumeBin() {
  const std::string trashes = sim::HostPath("/.Trashes"),
                    bin = sim::VolumeBin();
  if (mkdir(trashes.c_str(), 01333) == 0) chmod(trashes.c_str(), 01333);
  mkdir(bin.c_str(), 0700);  // Whatever is there is the rename's to judge.
  return bin;
}

// Whether the two host paths are known to lie on two volumes: here, two
// mounts (a home on a mount of its own, made by a test in a mount namespace
// of its own, is a home on another volume).
bool OnTwoVolumes(const std::string& one, const std::string& other) {
  struct statx a, b;
  return statx(AT_FDCWD, one.c_str(), 0, STATX_MNT_ID, &a) == 0 &&
         statx(AT_FDCWD, other.c_str(), 0, STATX_MNT_ID, &b) == 0 &&
         (a.stx_mask & b.stx_mask & STATX_MNT_ID) &&
         a.stx_mnt_id != b.stx_mnt_id;
}

// Moves the item itself (never a link's target) into the Bin under the first
// free name: as Foundation chooses it, the home Bin when the home is on the
// item's volume, otherwise that volume's own Bin. The new host path, or
// empty.
std::string MoveToBin(const std::string& path) {
  const std::string mac = sim::NormalizePath(path), name = sim::Name(mac);
  const std::string item = sim::HostPath(mac), bin = sim::HomeBin();
  struct stat st;
  // The folder it is in is looked into; so nothing is moved out of a Bin.
  if (mac == "/" || sim::ReachesBin(sim::HostPath(sim::Parent(mac))) ||
      lstat(item.c_str(), &st) != 0)
    return "";
  if (OnTwoVolumes(sim::Parent(item), sim::Parent(bin)))
    return RenameIntoBin(item, name, MakeVolumeBin());
  mkdir(bin.c_str(), 0700);  // Whatever is there is the rename's to judge.
  return RenameIntoBin(item, name, bin);
}

}  // namespace

Existence ExistenceAtPath(const std::string& path) {
  if (sim::FaultAt("ExistenceAtPath")) return Existence::kUnknown;
  const std::string host = sim::HostPath(path);
  struct stat st;
  // The Bin is private: a look there fails, as macOS fails it, with EPERM.
  if (sim::ReachesBin(host)) return Existence::kUnknown;
  if (stat(host.c_str(), &st) == 0) return Existence::kExists;
  return errno == ENOENT || errno == ENOTDIR || errno == ELOOP
             ? Existence::kNothing
             : Existence::kUnknown;
}

std::optional<FileIdentity> IdentityAtPath(const std::string& path,
                                           Links links) {
  if (sim::FaultAt("IdentityAtPath")) return std::nullopt;
  const std::string host = sim::HostPath(path);
  // The Bin is private: nothing in it is looked at.
  if (sim::ReachesBin(host)) return std::nullopt;
  struct stat st;
  if (links == Links::kFollow) {
    if (stat(host.c_str(), &st) != 0) return std::nullopt;
  } else {
    // Linux's counterpart of AT_SYMLINK_NOFOLLOW_ANY: a handle on the path
    // that no link led to, which needs search permission only.
    open_how how = {};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    const int fd = sim::RetryOnEintr([&] {
      return static_cast<int>(
          syscall(SYS_openat2, AT_FDCWD, host.c_str(), &how, sizeof how));
    });
    if (fd < 0) return std::nullopt;
    const int stated = fstat(fd, &st);
    close(fd);
    if (stated != 0) return std::nullopt;
  }
  return FileIdentity{st.st_dev, st.st_ino};
}

bool TrashItemAtURL(const URLRef& url, URLRef* resulting) {
  if (sim::FaultAt("TrashItemAtURL")) return false;
  const std::string path = Path(url),
                    moved_to = path.empty() ? "" : MoveToBin(path);
  sim::Event event = sim::MakeEvent("trash");
  event["path"] = path;
  event["moved"] = !moved_to.empty();
  event["to"] = moved_to.empty() ? sim::Event(nullptr)
                                 : sim::Event(sim::MacPath(moved_to));
  sim::RecordEvent(event);
  *resulting =
      moved_to.empty() ? nullptr : FileURLWithPath(sim::MacPath(moved_to));
  return !moved_to.empty();
}

}  // namespace platform
