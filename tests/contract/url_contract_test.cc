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
  // On a Mac the scratch folder lies under /var, a link to /private/var;
  // resolving takes /private out again, so a path there with no link of
  // its own resolves to itself, as it does on the simulated Mac.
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
  fixture.MakeLink("LoopB.app", fixture.At("LoopA.app"));
  fixture.MakeLink("LoopA.app", fixture.At("LoopB.app"));
  for (const char* name : {"Dangling.app", "LoopA.app"})
    EXPECT_EQ(Resolved(fixture.At(name)), fixture.At(name)) << name;
}

TEST(ContractURL, ResourceIdentifierTellsItemsApart) {
  Fixture fixture;
  fixture.MakeFolder(fixture.At("One.app"));
  fixture.MakeFolder(fixture.At("Two.app"));
  const auto one =
      platform::FileResourceIdentifier(FileURLWithPath(fixture.At("One.app")));
  ASSERT_NE(one, nullptr);
  EXPECT_TRUE(
      platform::IsEqual(one, platform::FileResourceIdentifier(
                                 FileURLWithPath(fixture.At("One.app")))));
  EXPECT_FALSE(
      platform::IsEqual(one, platform::FileResourceIdentifier(
                                 FileURLWithPath(fixture.At("Two.app")))));
  EXPECT_EQ(platform::FileResourceIdentifier(
                FileURLWithPath(fixture.At("Missing.app"))),
            nullptr);
  EXPECT_FALSE(platform::IsEqual(nullptr, nullptr));
}

}  // namespace
}  // namespace contract
