#include "platform/url.h"

#include "platform/file_manager.h"
#include "platform/sim/bin.h"
#include "platform/sim/faults.h"
#include "platform/sim/objects.h"
#include "platform/sim/session.h"

namespace platform {
namespace {

constexpr std::string_view kPrivate = "/private";

// Characters that no link may hold; the platform makes no URL of such text.
bool IsLinkText(const std::string& text) {
  if (text.empty()) return false;
  for (unsigned char c : text) {
    if (c <= 0x20 || c >= 0x7F) return false;
    if (std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) !=
        std::string_view::npos)
      return false;
  }
  return true;
}

// As NSURL does: "/private/var/x" is "/var/x" when that names an existing
// file, here through the simulated Mac's /var, a link to /private/var.
std::string WithoutPrivate(std::string path) {
  if (!path.starts_with(std::string(kPrivate) + "/")) return path;
  std::string shorter = path.substr(kPrivate.size());
  return ExistenceAtPath(shorter) == Existence::kExists ? shorter : path;
}

}  // namespace

URLRef FileURLWithPath(const std::string& path) {
  return std::make_shared<URL>(path, /*is_file=*/true);
}

URLRef URLWithString(const std::string& string) {
  if (sim::FaultAt("URLWithString")) return nullptr;
  if (!IsLinkText(string)) return nullptr;
  return std::make_shared<URL>(string, /*is_file=*/false);
}

std::string Path(const URLRef& url) {
  return url && url->is_file ? url->text : std::string();
}

URLRef URLByResolvingSymlinksInPath(const URLRef& url) {
  if (sim::FaultAt("URLByResolvingSymlinksInPath")) return nullptr;
  if (!url || !url->is_file) return url;
  bool reached_bin = false;
  const std::string resolved =
      sim::ResolveLinksOutsideBins(sim::HostPath(url->text), &reached_bin);
  // The Bin is private: nothing in it, nor the Bin itself, is looked at.
  if (reached_bin) return nullptr;
  return std::make_shared<URL>(WithoutPrivate(sim::MacPath(resolved)),
                               /*is_file=*/true);
}

}  // namespace platform
