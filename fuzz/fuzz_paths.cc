// Mac paths resolved against a simulated root: lexical mapping both ways,
// the bundle enclosing an executable, and symbolic-link resolution through a
// small tree of links, loops included.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/sim/paths.h"

namespace {

namespace fs = std::filesystem;

// A folder in $TMPDIR (else /tmp) that goes when the fuzzer exits normally.
class TempRoot {
 public:
  TempRoot() {
    const char* tmp = getenv("TMPDIR");
    std::string pattern =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/tesvar-fuzz-paths-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = fs::canonical(pattern).string();
  }
  ~TempRoot() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A root with a few links worth walking into: absolute, relative, dangling,
// a loop and one that leads outside.
const std::string& Root() {
  static const TempRoot root;
  static const bool laid_out = [] {
    const std::string& r = root.path();
    fs::create_directories(r + "/Applications/Real.app/Contents");
    fs::create_symlink("Real.app", r + "/Applications/Tesvar.app");
    fs::create_symlink(r + "/Applications", r + "/Apps");
    fs::create_symlink("nowhere", r + "/Applications/Dangling.app");
    fs::create_symlink("b", r + "/a");
    fs::create_symlink("a", r + "/b");
    fs::create_symlink("/tmp", r + "/outside");
    fs::create_symlink("../..", r + "/Applications/up");
    return true;
  }();
  (void)laid_out;
  return root.path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string path(reinterpret_cast<const char*>(data), size);
  if (path.find('\0') != std::string::npos) return 0;  // Not a C path.
  const std::string& root = Root();

  const std::string normalized = sim::NormalizePath(path);
  if (normalized.empty() || normalized[0] != '/') std::abort();
  if (sim::NormalizePath(normalized) != normalized) std::abort();

  // Lexically, every Mac path lies under the root and maps back to itself.
  const std::string host = sim::HostPathUnder(root, path);
  if (host.compare(0, root.size(), root) != 0) std::abort();
  if (sim::MacPathUnder(root, host) != normalized) std::abort();

  // An enclosing bundle is always a leading part of the path.
  const std::string bundle = sim::EnclosingBundle(path);
  if (!bundle.empty() && path.compare(0, bundle.size(), bundle) != 0)
    std::abort();

  const std::string resolved = sim::ResolveLinks(host);
  if (resolved.empty() || resolved[0] != '/') std::abort();
  (void)sim::MacPathUnder(root, resolved);
  return 0;
}
