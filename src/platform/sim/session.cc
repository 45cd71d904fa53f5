#include "platform/sim/session.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>

#include "platform/sim/paths.h"

namespace sim {
namespace {

std::string Variable(const char* name) {
  const char* value = getenv(name);
  return value ? value : "";
}

// The root's own links are resolved once, so that only links below it count
// when the tool resolves a path.
std::string CanonicalRoot(const std::string& root) {
  if (root.empty()) return "/";
  char resolved[PATH_MAX];
  if (realpath(root.c_str(), resolved)) return resolved;
  // A root that does not exist yet stays as written, made absolute.
  if (root.front() != '/' && getcwd(resolved, sizeof resolved))
    return NormalizePath(std::string(resolved) + "/" + root);
  return NormalizePath(root);
}

std::unique_ptr<Settings>& SettingsSlot() {
  static std::unique_ptr<Settings> settings;
  return settings;
}

}  // namespace

const Settings& CurrentSettings() {
  std::unique_ptr<Settings>& settings = SettingsSlot();
  if (!settings) {
    settings = std::make_unique<Settings>();
    settings->root = CanonicalRoot(Variable("TESVAR_SIM_ROOT"));
    settings->answers = Variable("TESVAR_SIM_ANSWERS");
    settings->events = Variable("TESVAR_SIM_EVENTS");
  }
  return *settings;
}

void ForgetSettings() { SettingsSlot().reset(); }

std::string HostPath(std::string_view mac_path) {
  return HostPathUnder(CurrentSettings().root, mac_path);
}

std::string MacPath(std::string_view host_path) {
  return MacPathUnder(CurrentSettings().root, host_path);
}

}  // namespace sim
