// The simulated Mac's file manager: what is at a path, and the move to the
// Bin.

#include "platform/file_manager.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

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

// Moves the item itself (never a link's target) into the Bin under the first
// free name: "Tesvar.app", "Tesvar 2.app", ... The new host path, or empty.
std::string MoveToBin(const std::string& path) {
  const std::string mac = sim::NormalizePath(path), name = sim::Name(mac);
  const std::string item = sim::HostPath(mac), bin = sim::HomeBin();
  const std::size_t dot = name.rfind('.');
  const std::size_t stem = dot == 0 || dot == name.npos ? name.size() : dot;
  struct stat st;
  // The folder it is in is looked into; so nothing is moved out of a Bin.
  if (mac == "/" || sim::ReachesBin(sim::HostPath(sim::Parent(mac))) ||
      lstat(item.c_str(), &st) != 0)
    return "";
  mkdir(bin.c_str(), 0700);  // Whatever is there is the rename's to judge.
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
