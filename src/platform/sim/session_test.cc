#include "platform/sim/session.h"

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
  const std::string made = testing_sim::MakeTempDir("tesvar-root");
  setenv("TESVAR_SIM_ROOT", made.c_str(), 1);
  ResetSessionForTesting();
  const std::string root = CurrentSettings().root;
  ASSERT_EQ(root, fs::canonical(made).string());
  EXPECT_EQ(HostPath("/Applications/Tesvar.app"),
            root + "/Applications/Tesvar.app");
  EXPECT_EQ(HostPath("/"), root);
  EXPECT_EQ(HostPath("/../../etc"), root + "/etc");
  EXPECT_EQ(MacPath(root + "/Applications/Tesvar.app"),
            "/Applications/Tesvar.app");
  EXPECT_EQ(MacPath(root), "/");
  // Outside the root, including a sibling that shares the root's prefix:
  // never an absolute Mac path, so never equal to one inside.
  for (const std::string& outside :
       {root + "intosh/Applications/Tesvar.app",
        std::string("/Applications/Tesvar.app"), Parent(root)}) {
    const std::string mac = MacPath(outside);
    EXPECT_NE(mac.front(), '/') << outside;
    EXPECT_NE(mac, "/Applications/Tesvar.app") << outside;
  }
  unsetenv("TESVAR_SIM_ROOT");
  ResetSessionForTesting();
  EXPECT_EQ(HostPath("/usr/bin/tccutil"), "/usr/bin/tccutil");
  EXPECT_EQ(MacPath("/Applications/Tesvar.app"), "/Applications/Tesvar.app");
  fs::remove_all(made);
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
  for (const auto& [in, out] : cases) {
    bool in_bin = true;
    EXPECT_EQ(ResolveLinksOutsideBins(dir_ + in, &in_bin), dir_ + out) << in;
    EXPECT_FALSE(in_bin) << in;
  }
}

}  // namespace
}  // namespace sim
