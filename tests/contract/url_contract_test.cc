// File URLs and symbolic-link resolution: the installation check and the
// quit step compare paths with every link resolved, and take a path reached
// without links to resolve to itself.

#include <gtest/gtest.h>

#include "contract/fixture.h"
#include "platform/url.h"

namespace contract {
namespace {

using platform::FileURLWithPath;
using platform::Path;

std::string Resolved(const std::string& path) {
  return Path(platform::URLByResolvingSymlinksInPath(FileURLWithPath(path)));
}

TEST(ContractURL, FileURLKeepsItsPathAsGiven) {
  for (const std::string path :
       {"/Applications/Tesvar.app", "/Users/me/Tesvar Ümlaut.app",
        "/usr/bin/tccutil"}) {
    EXPECT_EQ(Path(FileURLWithPath(path)), path);
  }
  EXPECT_EQ(Path(nullptr), "");
}

TEST(ContractURL, SettingsLinkIsAURLWithoutAPath) {
  const platform::URLRef link = platform::URLWithString(
      "x-apple.systempreferences:com.apple.preference.security?"
      "Privacy_Accessibility");
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(Path(link), "");
}

TEST(ContractURL, ResolutionReplacesEveryLinkThatLeadsSomewhere) {
  Fixture fixture;
  EXPECT_EQ(Resolved(fixture.folder()), fixture.folder());
  const std::string real = fixture.At("Real/Tesvar.app");
  fixture.MakeFolder(real + "/Contents");
  fixture.MakeLink(fixture.At("Real"), fixture.At("Linked"));  // Absolute.
  fixture.MakeLink("Real/Tesvar.app", fixture.At("Shortcut.app"));

  EXPECT_EQ(Resolved(real), real);
  EXPECT_EQ(Resolved(fixture.At("Linked/Tesvar.app")), real);  // In the path.
  EXPECT_EQ(Resolved(fixture.At("Shortcut.app")), real);       // At the end.
  EXPECT_EQ(Resolved(fixture.At("Shortcut.app/Contents")), real + "/Contents");
  // What does not exist yet is kept as written after the links before it.
  EXPECT_EQ(Resolved(fixture.At("Linked/Missing.app")),
            fixture.At("Real/Missing.app"));
}

TEST(ContractURL, LinkThatLeadsNowhereIsKeptAsItIs) {
  Fixture fixture;
  fixture.MakeLink(fixture.At("Nowhere.app"), fixture.At("Dangling.app"));
  EXPECT_EQ(Resolved(fixture.At("Dangling.app")), fixture.At("Dangling.app"));
  EXPECT_EQ(Resolved(fixture.At("Dangling.app/Contents")),
            fixture.At("Dangling.app/Contents"));
}

TEST(ContractURL, PrivateIsTakenOffOnlyWhenTheShorterPathExists) {
  // Apple's documentation of URLByResolvingSymlinksInPath: a leading
  // /private is stripped "provided the result is the name of an existing
  // file". /var is a link to /private/var on a Mac and here alike.
  Fixture fixture;
  const std::string folder = fixture.private_folder();
  ASSERT_TRUE(folder.starts_with("/private/var/")) << folder;
  const std::string shorter = folder.substr(std::string("/private").size());
  fixture.WriteFile(folder + "/Exists", "x");
  EXPECT_EQ(Resolved(folder + "/Exists"), shorter + "/Exists");
  EXPECT_EQ(Resolved(shorter + "/Exists"), shorter + "/Exists");
  // Nothing exists at the shorter path: /private stays, wherever the path
  // began.
  EXPECT_EQ(Resolved(folder + "/Missing"), folder + "/Missing");
  EXPECT_EQ(Resolved(shorter + "/Missing"), folder + "/Missing");
}

}  // namespace
}  // namespace contract
