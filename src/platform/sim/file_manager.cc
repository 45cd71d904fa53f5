// The file manager on the simulated Mac. A move to the Bin is a rename into
// the home Bin that never replaces anything, and fails, leaving the item in
// place, when it cannot be done. The tool moves only what is in
// /Applications, so there are no volumes' Bins (.Trashes): an item on
// another file system than the home Bin's stays where it was.

#include "platform/file_manager.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/sim/bin.h"
#include "platform/sim/events.h"
#include "platform/sim/faults.h"
#include "platform/sim/objects.h"
#include "platform/sim/paths.h"
#include "platform/sim/session.h"

namespace platform {
namespace {

// Distinct names for items of the same name already in the Bin.
constexpr int kMaxBinNames = 10000;

std::string Parent(const std::string& mac_path) {
  const std::size_t slash = mac_path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/"
                                                  : mac_path.substr(0, slash);
}

bool MakeFolder(const std::string& host_path, mode_t mode) {
  if (mkdir(host_path.c_str(), mode) != 0 && errno != EEXIST) return false;
  struct stat st;
  return stat(host_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "Tesvar.app", then "Tesvar 2.app", "Tesvar 3.app", ...
std::string BinName(const std::string& name, int attempt) {
  if (attempt == 1) return name;
  const std::size_t dot = name.rfind('.');
  const bool has_extension = dot != std::string::npos && dot > 0;
  const std::string stem = has_extension ? name.substr(0, dot) : name;
  const std::string extension = has_extension ? name.substr(dot) : "";
  return stem + " " + std::to_string(attempt) + extension;
}

// Moves |item| into |bin| under the first free name; the new host path, or
// empty when the move cannot be done.
std::string MoveInto(const std::string& item, const std::string& bin) {
  const std::string name = item.substr(item.rfind('/') + 1);
  for (int attempt = 1; attempt <= kMaxBinNames;) {
    const std::string target = bin + "/" + BinName(name, attempt);
    if (renameat2(AT_FDCWD, item.c_str(), AT_FDCWD, target.c_str(),
                  RENAME_NOREPLACE) == 0)
      return target;
    if (errno == EINTR) continue;  // The same name again.
    if (errno != EEXIST) return "";
    ++attempt;
  }
  return "";
}

// Moves the item itself (a link is moved, never what it leads to); the new
// host path, or empty.
std::string MoveToBin(const std::string& path) {
  const std::string mac = sim::NormalizePath(path);
  // The folder it is in is looked into; so nothing is moved out of a Bin.
  if (mac == "/" || sim::ReachesBin(sim::HostPath(Parent(mac)))) return "";
  const std::string item = sim::HostPath(mac);
  struct stat st;
  if (lstat(item.c_str(), &st) != 0) return "";
  const std::string bin = sim::HomeBin();
  return MakeFolder(bin, 0700) ? MoveInto(item, bin) : "";
}

}  // namespace

Existence ExistenceAtPath(const std::string& path) {
  if (sim::FaultAt("ExistenceAtPath")) return Existence::kUnknown;
  const std::string host = sim::HostPath(path);
  // The Bin is private: looking there fails as macOS's privacy rule fails
  // it, with EPERM.
  if (sim::ReachesBin(host)) return Existence::kUnknown;
  struct stat st;
  if (stat(host.c_str(), &st) == 0) return Existence::kExists;
  return errno == ENOENT || errno == ENOTDIR || errno == ELOOP
             ? Existence::kNothing
             : Existence::kUnknown;
}

bool TrashItemAtURL(const URLRef& url, URLRef* resulting) {
  if (sim::FaultAt("TrashItemAtURL")) return false;
  const std::string path = Path(url);
  const std::string moved_to = path.empty() ? "" : MoveToBin(path);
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
