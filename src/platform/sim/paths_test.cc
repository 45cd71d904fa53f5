#include "platform/sim/paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "sim_mac.h"

namespace sim {
namespace {

namespace fs = std::filesystem;

TEST(SimPaths, NormalizesWithoutClimbingAboveTheRoot) {
  const std::pair<const char*, const char*> cases[] = {
      {"/Applications/Tesvar.app", "/Applications/Tesvar.app"},
      {"//Applications///Tesvar.app/", "/Applications/Tesvar.app"},
      {"/Applications/./x/../Tesvar.app", "/Applications/Tesvar.app"},
      {"/../../etc/passwd", "/etc/passwd"},
      {"relative/..", "/"},
      {"", "/"},
      {"/..", "/"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(NormalizePath(in), out) << in;
}

TEST(SimPaths, MapsMacPathsUnderTheRootAndBack) {
  const std::string root = "/tmp/mac";
  EXPECT_EQ(HostPathUnder(root, "/Applications/Tesvar.app"),
            "/tmp/mac/Applications/Tesvar.app");
  EXPECT_EQ(HostPathUnder(root, "/"), "/tmp/mac");
  EXPECT_EQ(HostPathUnder(root, "/../../etc"), "/tmp/mac/etc");
  EXPECT_EQ(HostPathUnder("/", "/usr/bin/tccutil"), "/usr/bin/tccutil");

  EXPECT_EQ(MacPathUnder(root, "/tmp/mac/Applications/Tesvar.app"),
            "/Applications/Tesvar.app");
  EXPECT_EQ(MacPathUnder(root, "/tmp/mac"), "/");
  EXPECT_EQ(MacPathUnder("/", "/Applications/Tesvar.app"),
            "/Applications/Tesvar.app");
  // Outside the root, including a sibling that shares the root's prefix:
  // never an absolute Mac path, so never equal to one inside.
  for (const char* outside : {"/tmp/macintosh/Applications/Tesvar.app",
                              "/Applications/Tesvar.app", "/tmp"}) {
    const std::string mac = MacPathUnder(root, outside);
    EXPECT_NE(mac.front(), '/') << outside;
    EXPECT_NE(mac, "/Applications/Tesvar.app") << outside;
  }
}

TEST(SimPaths, FindsTheBundleThatEnclosesAnExecutable) {
  const std::pair<const char*, const char*> cases[] = {
      {"/A/Tesvar.app/Contents/MacOS/Tesvar", "/A/Tesvar.app"},
      {"/Tesvar Uninstaller.app/Contents/MacOS/Tesvar Maintenance",
       "/Tesvar Uninstaller.app"},
      {"/A/Tesvar.app/Contents/MacOS/sub/Tesvar", ""},  // One folder too deep.
      {"/A/Tesvar.app/MacOS/Tesvar", ""},
      {"/A/Tesvar/Contents/MacOS/Tesvar", ""},
      {"/A/.app/Contents/MacOS/Tesvar", ""},
      {"/usr/bin/tool", ""},
      {"tool", ""},
  };
  for (const auto& [executable, bundle] : cases)
    EXPECT_EQ(EnclosingBundle(executable), bundle) << executable;
}

class ResolveLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_sim::MakeTempDir("tesvar-links");
    fs::create_directories(dir_ + "/real/Tesvar.app");
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir_;
};

TEST_F(ResolveLinksTest, ReplacesEveryLinkAndKeepsTheRestAsWritten) {
  fs::create_symlink(dir_ + "/real", dir_ + "/absolute");
  fs::create_symlink("real", dir_ + "/relative");
  fs::create_symlink("relative/Tesvar.app", dir_ + "/chain");
  fs::create_symlink("missing", dir_ + "/dangling");
  fs::create_symlink("loop-b", dir_ + "/loop-a");
  fs::create_symlink("loop-a", dir_ + "/loop-b");
  fs::create_directories(dir_ + "/real/sub");
  fs::create_symlink("sub", dir_ + "/real/up");
  fs::create_symlink("gone", dir_ + "/real/broken");

  const std::pair<std::string, std::string> cases[] = {
      {"/real/Tesvar.app", "/real/Tesvar.app"},
      {"/absolute/Tesvar.app", "/real/Tesvar.app"},
      {"/relative/Tesvar.app", "/real/Tesvar.app"},
      {"/chain", "/real/Tesvar.app"},
      {"/chain/Contents/Info.plist", "/real/Tesvar.app/Contents/Info.plist"},
      // Links that lead nowhere stay, with what follows them.
      {"/dangling", "/dangling"},
      {"/dangling/x", "/dangling/x"},
      {"/loop-a/x", "/loop-a/x"},
      {"/relative/broken/y", "/real/broken/y"},
      {"/real/up/../Tesvar.app", "/real/Tesvar.app"},  // ".." after a link.
      {"/nothing/../real", "/real"},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(ResolveLinks(dir_ + in), dir_ + out) << in;
}

}  // namespace
}  // namespace sim
