#include "platform/url.h"

#include <sys/stat.h>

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

ResourceIdentifierRef FileResourceIdentifier(const URLRef& url) {
  if (!url || !url->is_file) return nullptr;
  // The item itself, not what a link there leads to.
  struct stat st;
  if (lstat(sim::HostPath(url->text).c_str(), &st) != 0) return nullptr;
  return std::make_shared<ResourceIdentifier>(
      ResourceIdentifier{st.st_dev, st.st_ino});
}

bool IsEqual(const ResourceIdentifierRef& a, const ResourceIdentifierRef& b) {
  return a && b && a->device == b->device && a->inode == b->inode;
}

}  // namespace platform
