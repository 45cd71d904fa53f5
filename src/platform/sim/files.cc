// The simulated Mac's session (session.h) and file side: Info.plists, URLs,
// its own bundle, folders held open and moves to the Bin.

#include <fcntl.h>
#include <limits.h>
#include <plist/plist.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "platform/bundle.h"
#include "platform/file_manager.h"
#include "platform/folder.h"
#include "platform/sim/events.h"
#include "platform/sim/faults.h"
#include "platform/sim/io.h"
#include "platform/sim/objects.h"
#include "platform/sim/process.h"
#include "platform/sim/session.h"
#include "platform/url.h"

namespace sim {
namespace {

std::optional<Settings> current;  // Constant-initialized: no order issue.

std::string Variable(const char* name) {
  const char* value = getenv(name);
  return value ? value : "";
}

// realpath(3) of the longest prefix of |path| it resolves, the rest as is.
std::string ResolveLinks(const std::string& path) {
  char resolved[PATH_MAX];
  for (std::size_t end = path.size(); end != 0 && end != std::string::npos;
       end = path.rfind('/', end - 1))
    if (realpath(path.substr(0, end).c_str(), resolved))
      return NormalizePath(resolved + path.substr(end));
  return NormalizePath(path);
}

bool IsOrIsIn(std::string_view path, std::string_view folder) {
  return path.starts_with(folder) &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

// Why the limits: libplist 2.2 sets none, recurses once per level and parses
// a shared binary object anew at every reference; real Info.plists hold a few
// dozen containers, and CoreFoundation's writer shares none (CFBinaryPList.c).
constexpr std::string_view kBinaryMagic = "bplist00";

uint64_t Number(std::string_view data, std::size_t at, std::size_t size) {
  uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i)
    value = value << 8 | static_cast<uint8_t>(data[at + i]);
  return value;
}

// The containers of the binary list |d| (trailer, offset table, objects of
// a marker byte, a count of 15 on as an integer object, bytes or indexes);
// SIZE_MAX when a container is held twice, held strings copy out more than
// the size limit, or anything points outside the objects.
std::size_t BinaryContainers(std::string_view d) {
  if (d.size() < kBinaryMagic.size() + 32) return SIZE_MAX;
  const std::size_t trailer = d.size() - 32;
  const std::size_t osize = Number(d, trailer + 6, 1),
                    rsize = Number(d, trailer + 7, 1);
  const uint64_t objects = Number(d, trailer + 8, 8);
  const uint64_t top = Number(d, trailer + 16, 8);
  const uint64_t table = Number(d, trailer + 24, 8);
  if (osize - 1 > 7 || rsize - 1 > 7 || table < kBinaryMagic.size() ||
      table > trailer || objects > (trailer - table) / osize || top >= objects)
    return SIZE_MAX;
  // Per object: how often it is held (the top once already), and its bytes
  // of string or data, ~0 for a container.
  std::vector<uint64_t> held(objects), bytes(objects);
  held[top] = 1;
  for (uint64_t i = 0; i < objects; ++i) {
    const uint64_t offset = Number(d, table + i * osize, osize);
    if (offset < kBinaryMagic.size() || offset >= table) return SIZE_MAX;
    const int kind = static_cast<uint8_t>(d[offset]) >> 4;
    // Bytes in a unit of data and of ASCII and UTF-16 strings; indexes in an
    // entry of an array, a set and a dictionary.
    const std::size_t unit = (kind == 4 || kind == 5) + 2 * (kind == 6);
    const std::size_t indexes =
        (kind == 0xA || kind == 0xC) + 2 * (kind == 0xD);
    std::size_t body = offset + 1;
    uint64_t count = d[offset] & 0x0F;
    if (count == 0x0F && unit + indexes != 0) {
      const int log =
          body < table && (d[body] & 0xF0) == 0x10 ? d[body] & 0x0F : 4;
      if (log > 3 || (std::size_t{1} << log) >= table - body) return SIZE_MAX;
      count = Number(d, body + 1, std::size_t{1} << log);
      body += 1 + (std::size_t{1} << log);
    }
    const std::size_t size = unit != 0 ? unit : indexes * rsize;
    if (size != 0 && count > (table - body) / size) return SIZE_MAX;
    bytes[i] = indexes != 0 ? ~uint64_t{0} : count * unit;
    for (uint64_t r = 0; r < count * indexes; ++r) {
      const uint64_t index = Number(d, body + r * rsize, rsize);
      if (index >= objects) return SIZE_MAX;
      ++held[index];
    }
  }
  std::size_t containers = 0;
  uint64_t copied = 0;  // At most 2^40: a million bytes held a million times.
  for (uint64_t i = 0; i < objects; ++i) {
    const bool container = bytes[i] == ~uint64_t{0};
    containers += container;
    copied += container ? 0 : held[i] * bytes[i];
    if ((container && held[i] > 1) || copied > kMaxInfoPlistBytes)
      return SIZE_MAX;
  }
  return containers;
}

// libplist reads a tag's name right after its "<": comments hide none.
std::size_t XmlContainers(std::string_view data) {
  std::size_t containers = 0;
  for (const std::string_view tag : {"<dict", "<array"})
    for (std::size_t at = 0; (at = data.find(tag, at)) != data.npos; ++at)
      ++containers;
  return containers;
}

}  // namespace

const Settings& CurrentSettings() {
  if (!current) {
    const std::string root = Variable("TESVAR_SIM_ROOT");
    current =
        Settings{root.empty() ? "/" : ResolveLinks(root),
                 Variable("TESVAR_SIM_ANSWERS"), Variable("TESVAR_SIM_EVENTS")};
  }
  return *current;
}

void ResetSessionForTesting() {
  current.reset();
  CloseAnswers();
  CloseEventLog();
  ForgetFaults();
  ForgetLaunches();
}

std::string NormalizePath(std::string_view path) {
  std::string out;
  for (std::size_t i = 0, end; i < path.size(); i = end + 1) {
    end = std::min(path.find('/', i), path.size());
    const std::string_view part = path.substr(i, end - i);
    if (part == "..") out.resize(std::min(out.size(), out.rfind('/')));
    if (part.empty() || part == "." || part == "..") continue;
    out += '/';
    out += part;
  }
  return out.empty() ? "/" : out;
}

std::string Parent(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == 0 || slash == path.npos ? "/"
                                                      : path.substr(0, slash));
}

std::string Name(std::string_view path) {
  return std::string(path.substr(path.rfind('/') + 1));
}

std::string HostPath(std::string_view mac_path) {
  const std::string& root = CurrentSettings().root;
  const std::string path = NormalizePath(mac_path);
  return root == "/" ? path : path == "/" ? root : root + path;
}

std::string MacPath(std::string_view host_path) {
  const std::string& root = CurrentSettings().root;
  if (root == "/") return std::string(host_path);
  if (!IsOrIsIn(host_path, root))
    return "outside-simulated-root:" + std::string(host_path);
  return host_path == root ? "/" : std::string(host_path.substr(root.size()));
}

std::string EnclosingBundle(const std::string& executable) {
  const std::string macos = Parent(executable), contents = Parent(macos);
  const std::string bundle = Parent(contents), name = Name(bundle);
  const bool is_app = name.size() > 4 && name.ends_with(".app");
  const bool in_it = Name(macos) == "MacOS" && Name(contents) == "Contents";
  return in_it && is_app ? bundle : "";
}

std::string HomeBin() { return HostPath(Variable("HOME") + "/.Trash"); }

std::string ResolveLinksOutsideBins(const std::string& host_path,
                                    bool* reached_bin) {
  const std::string bin = HomeBin(), resolved = ResolveLinks(host_path);
  *reached_bin =
      IsOrIsIn(host_path, bin) || IsOrIsIn(resolved, ResolveLinks(bin));
  return resolved;
}

bool ReachesBin(const std::string& host_path) {
  bool reached = false;
  ResolveLinksOutsideBins(host_path, &reached);
  return reached;
}

std::optional<std::string> TopLevelString(std::string_view data,
                                          const char* key) {
  plist_t parsed = nullptr;
  if (data.size() <= kMaxInfoPlistBytes &&
      (data.starts_with(kBinaryMagic)
           ? BinaryContainers(data)
           : XmlContainers(data)) <= kMaxPlistContainers)
    plist_from_memory(data.data(), static_cast<uint32_t>(data.size()), &parsed);
  const std::unique_ptr<void, void (*)(plist_t)> root(parsed, plist_free);
  const plist_t value = parsed && plist_get_node_type(parsed) == PLIST_DICT
                            ? plist_dict_get_item(parsed, key)
                            : nullptr;
  uint64_t length = 0;
  const char* chars = value && plist_get_node_type(value) == PLIST_STRING
                          ? plist_get_string_ptr(value, &length)
                          : nullptr;
  return chars ? std::optional<std::string>(std::in_place, chars, length)
               : std::nullopt;
}

std::optional<std::string> InfoPlistStringAt(int dirfd, const std::string& path,
                                             const char* key) {
  // Opened without waiting, so that a FIFO is seen for what it is, unread.
  const int fd = RetryOnEintr([&] {
    return openat(dirfd, path.c_str(),
                  O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  });
  if (fd < 0) return std::nullopt;
  struct stat st;
  std::string data;
  const bool read = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                    ReadAll(fd, kMaxInfoPlistBytes, &data) == 0;
  close(fd);
  return read ? TopLevelString(data, key) : std::nullopt;
}

}  // namespace sim

namespace platform {

class Bundle {
 public:
  std::optional<std::string> identifier;
};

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

URLRef FileURLWithPath(const std::string& path) {
  return std::make_shared<URL>(path, /*is_file=*/true);
}

URLRef URLWithString(const std::string& string) {
  if (sim::FaultAt("URLWithString")) return nullptr;
  return std::make_shared<URL>(string, /*is_file=*/false);
}

std::string Path(const URLRef& url) {
  return url && url->is_file ? url->text : std::string();
}

URLRef URLByResolvingSymlinksInPath(const URLRef& url) {
  if (sim::FaultAt("URLByResolvingSymlinksInPath")) return nullptr;
  if (!url || !url->is_file) return url;
  bool reached_bin = false;
  const std::string resolved = sim::MacPath(
      sim::ResolveLinksOutsideBins(sim::HostPath(url->text), &reached_bin));
  // The Bin is private: nothing in it, nor the Bin itself, is looked at.
  if (reached_bin) return nullptr;
  // As NSURL does: "/private/var/x" is "/var/x" when that names an existing
  // file, here through the simulated Mac's /var, a link to /private/var.
  const bool strip = resolved.starts_with("/private/") &&
                     ExistenceAtPath(resolved.substr(8)) == Existence::kExists;
  return FileURLWithPath(strip ? resolved.substr(8) : resolved);
}

// The app bundle around the running executable; the root plays no part.
BundleRef MainBundle() {
  if (sim::FaultAt("MainBundle")) return nullptr;
  std::error_code error;  // Then no path, and no bundle around it.
  const std::string enclosing = sim::EnclosingBundle(
      std::filesystem::canonical("/proc/self/exe", error).string());
  return std::make_shared<Bundle>(
      enclosing.empty()
          ? std::nullopt
          : sim::InfoPlistStringAt(AT_FDCWD, enclosing + "/Contents/Info.plist",
                                   "CFBundleIdentifier"));
}

bool IsInfoDictionaryRead(const BundleRef& bundle) { return bundle != nullptr; }

std::optional<std::string> BundleIdentifier(const BundleRef& bundle) {
  if (sim::FaultAt("BundleIdentifier")) return std::nullopt;
  return bundle ? bundle->identifier : std::nullopt;
}

FolderRef OpenFolder(const URLRef& url) {
  if (sim::FaultAt("OpenFolder")) return nullptr;
  const std::string path = Path(url), host = sim::HostPath(path);
  // The Bin is private: nothing in it is opened.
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
