// The simulated Mac's session (session.h): its settings, read once per
// process, and its paths under the host folder that stands for "/".

#include "platform/sim/session.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "platform/sim/answers.h"
#include "platform/sim/events.h"
#include "platform/sim/faults.h"
#include "platform/sim/process.h"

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

std::string VolumeBin() {
  return HostPath("/.Trashes/" + std::to_string(geteuid()));
}

bool IsVolumeTrashes(const std::string& host_path) {
  return ResolveLinks(host_path) == ResolveLinks(HostPath("/.Trashes"));
}

std::string ResolveLinksOutsideBins(const std::string& host_path,
                                    bool* reached_bin) {
  const std::string bin = HomeBin(), volume = VolumeBin(),
                    resolved = ResolveLinks(host_path);
  *reached_bin =
      IsOrIsIn(host_path, volume) || IsOrIsIn(resolved, ResolveLinks(volume)) ||
      IsOrIsIn(host_path, bin) || IsOrIsIn(resolved, ResolveLinks(bin));
  return resolved;
}

bool ReachesBin(const std::string& host_path) {
  bool reached = false;
  ResolveLinksOutsideBins(host_path, &reached);
  return reached;
}

}  // namespace sim
