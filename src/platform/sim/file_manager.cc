// The file manager on the simulated Mac. The Bin is .Trash in the user's
// home under the root; a move there is a rename that never replaces
// anything, and fails, leaving the item in place, when it cannot be done.

#include "platform/file_manager.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/sim/events.h"
#include "platform/sim/objects.h"
#include "platform/sim/paths.h"

namespace platform {
namespace {

// Distinct names for items of the same name already in the Bin.
constexpr int kMaxBinNames = 10000;

std::string HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
    return entry->pw_dir;
  return "/";
}

// The Bin's host path, made when missing; empty when it cannot be had.
std::string BinFolder() {
  const std::string bin = sim::HostPath(HomeDirectory() + "/.Trash");
  if (mkdir(bin.c_str(), 0700) != 0 && errno != EEXIST) return "";
  struct stat st;
  if (stat(bin.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";
  return bin;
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
  for (int attempt = 1; attempt <= kMaxBinNames; ++attempt) {
    const std::string target = bin + "/" + BinName(name, attempt);
    if (renameat2(AT_FDCWD, item.c_str(), AT_FDCWD, target.c_str(),
                  RENAME_NOREPLACE) == 0)
      return target;
    if (errno != EEXIST && errno != EINTR) return "";
  }
  return "";
}

}  // namespace

bool FileExistsAtPath(const std::string& path) {
  struct stat st;
  return stat(sim::HostPath(path).c_str(), &st) == 0;
}

URLRef TrashItemAtURL(const URLRef& url) {
  const std::string path = Path(url);
  const std::string item = sim::HostPath(path);
  std::string moved_to;
  struct stat st;
  if (path != "/" && lstat(item.c_str(), &st) == 0) {
    if (const std::string bin = BinFolder(); !bin.empty())
      moved_to = MoveInto(item, bin);
  }
  sim::Event event = sim::MakeEvent("trash");
  event["path"] = path;
  event["moved"] = !moved_to.empty();
  event["to"] = moved_to.empty() ? sim::Event(nullptr)
                                 : sim::Event(sim::MacPath(moved_to));
  sim::RecordEvent(event);
  if (moved_to.empty()) return nullptr;
  return FileURLWithPath(sim::MacPath(moved_to));
}

}  // namespace platform
