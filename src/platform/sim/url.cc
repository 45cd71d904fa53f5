#include "platform/url.h"

#include "platform/sim/objects.h"
#include "platform/sim/paths.h"

namespace platform {
namespace {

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

}  // namespace

URLRef FileURLWithPath(const std::string& path) {
  return std::make_shared<URL>(path, /*is_file=*/true);
}

URLRef URLWithString(const std::string& string) {
  if (!IsLinkText(string)) return nullptr;
  return std::make_shared<URL>(string, /*is_file=*/false);
}

std::string Path(const URLRef& url) {
  return url && url->is_file ? url->text : std::string();
}

URLRef URLByResolvingSymlinksInPath(const URLRef& url) {
  if (!url || !url->is_file) return url;
  return std::make_shared<URL>(
      sim::MacPath(sim::ResolveLinks(sim::HostPath(url->text))),
      /*is_file=*/true);
}

}  // namespace platform
