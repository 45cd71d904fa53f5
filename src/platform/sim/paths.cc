#include "platform/sim/paths.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace sim {
namespace {

constexpr char kOutsideRoot[] = "outside-simulated-root:";
// As many links as a path may pass through before it counts as a loop.
constexpr int kMaxLinkHops = 40;

std::vector<std::string> SplitComponents(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i < path.size()) {
    const std::size_t slash = path.find('/', i);
    const std::size_t end =
        slash == std::string_view::npos ? path.size() : slash;
    if (end > i) parts.emplace_back(path.substr(i, end - i));
    i = end + 1;
  }
  return parts;
}

// Drops the last component of an absolute path; "" stands for "/".
void PopComponent(std::string* path) {
  const std::size_t slash = path->rfind('/');
  path->resize(slash == std::string::npos ? 0 : slash);
}

std::string Parent(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

std::string Name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string EnclosingBundle(const std::string& executable) {
  const std::string macos = Parent(executable);
  const std::string contents = Parent(macos);
  const std::string bundle = Parent(contents);
  const std::string name = Name(bundle);
  if (Name(macos) != "MacOS" || Name(contents) != "Contents" ||
      name.size() <= 4 || !name.ends_with(".app"))
    return "";
  return bundle;
}

std::string NormalizePath(std::string_view path) {
  std::string out;
  for (const std::string& part : SplitComponents(path)) {
    if (part == ".") continue;
    if (part == "..") {
      PopComponent(&out);
      continue;
    }
    out += '/';
    out += part;
  }
  return out.empty() ? "/" : out;
}

std::string HostPathUnder(const std::string& root, std::string_view mac_path) {
  const std::string normalized = NormalizePath(mac_path);
  if (root == "/") return normalized;
  return normalized == "/" ? root : root + normalized;
}

std::string MacPathUnder(const std::string& root, std::string_view host_path) {
  if (root == "/") return std::string(host_path);
  if (host_path == root) return "/";
  if (host_path.starts_with(root) && host_path.size() > root.size() &&
      host_path[root.size()] == '/') {
    return std::string(host_path.substr(root.size()));
  }
  return kOutsideRoot + std::string(host_path);
}

std::string ResolveLinks(std::string_view host_path) {
  bool ignored = false;
  return ResolveLinks(host_path, {}, &ignored);
}

std::string ResolveLinks(
    std::string_view host_path,
    const std::function<bool(std::string_view)>& is_private,
    bool* reached_private) {
  *reached_private = false;
  // Components still to walk, last first, so that a link's target can be
  // pushed in front of what follows it.
  std::vector<std::string> pending = SplitComponents(host_path);
  std::reverse(pending.begin(), pending.end());
  std::string out;  // Resolved so far; "" stands for "/".
  int hops = 0;
  while (!pending.empty()) {
    if (is_private && !out.empty() && is_private(out)) {
      *reached_private = true;
      break;
    }
    std::string part = std::move(pending.back());
    pending.pop_back();
    if (part == ".") continue;
    if (part == "..") {
      PopComponent(&out);
      continue;
    }
    std::string candidate = out + "/" + part;
    struct stat st;
    const bool is_link =
        lstat(candidate.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    // As on macOS, a link that leads nowhere (dangling, or into a loop) is
    // kept as it is, and so is the rest of the path.
    if (!is_link || ++hops > kMaxLinkHops ||
        stat(candidate.c_str(), &st) != 0) {
      out = std::move(candidate);
      if (!is_link) continue;
      break;
    }
    char target[PATH_MAX];
    const ssize_t n = readlink(candidate.c_str(), target, sizeof target);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target) {
      out = std::move(candidate);
      break;
    }
    const std::string_view link(target, static_cast<std::size_t>(n));
    if (link.starts_with('/')) out.clear();
    std::vector<std::string> parts = SplitComponents(link);
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
      pending.push_back(std::move(*it));
  }
  if (is_private && !*reached_private && !out.empty() && is_private(out))
    *reached_private = true;
  // Whatever was not walked is appended as written.
  for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
    out += '/';
    out += *it;
  }
  return NormalizePath(out);
}

}  // namespace sim
