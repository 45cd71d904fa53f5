// Bundles: a bundle object keeps what it first read for its path; an Info
// dictionary read directly is the file as it is now. The installation check
// relies on the second to see an app swapped in while the tool waited.

#include <gtest/gtest.h>

#include "contract/fixture.h"
#include "platform/bundle.h"
#include "platform/url.h"

namespace contract {
namespace {

using platform::BundleIdentifier;
using platform::BundleWithURL;
using platform::FileURLWithPath;
using platform::IdentifierFromInfoDictionaryInDirectory;

TEST(ContractBundle, InfoDictionaryReadDirectlyIsTheFileAsItIsNow) {
  Fixture fixture;
  const std::string app = fixture.At("Tesvar.app");
  fixture.WriteInfoPlist(app, "com.example.first");
  EXPECT_EQ(IdentifierFromInfoDictionaryInDirectory(FileURLWithPath(app)),
            "com.example.first");
  fixture.WriteInfoPlist(app, "com.example.second");
  EXPECT_EQ(IdentifierFromInfoDictionaryInDirectory(FileURLWithPath(app)),
            "com.example.second");

  // Nothing to read: no identifier.
  const std::string bare = fixture.At("Bare.app");
  fixture.MakeFolder(bare + "/Contents");
  fixture.WriteFile(fixture.At("Plain.app"), "not a folder");
  fixture.WriteFile(fixture.At("NoKey.app/Contents/Info.plist"),
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<plist version=\"1.0\"><dict><key>CFBundleIdentifier"
                    "</key><integer>7</integer></dict></plist>\n");
  for (const std::string& path :
       {bare, fixture.At("Plain.app"), fixture.At("NoKey.app"),
        fixture.At("Missing.app")}) {
    EXPECT_EQ(IdentifierFromInfoDictionaryInDirectory(FileURLWithPath(path)),
              std::nullopt)
        << path;
  }
}

TEST(ContractBundle, BundleObjectKeepsWhatItFirstReadForItsPath) {
  Fixture fixture;
  const std::string app = fixture.At("Tesvar.app");
  fixture.WriteInfoPlist(app, "com.example.first");
  EXPECT_EQ(BundleIdentifier(BundleWithURL(FileURLWithPath(app))),
            "com.example.first");
  // Another app put in its place (here: its Info.plist rewritten) is not
  // seen through a bundle object made for the same path again, only by a
  // direct read.
  fixture.WriteInfoPlist(app, "com.example.second");
  EXPECT_EQ(BundleIdentifier(BundleWithURL(FileURLWithPath(app))),
            "com.example.first");
  EXPECT_EQ(IdentifierFromInfoDictionaryInDirectory(FileURLWithPath(app)),
            "com.example.second");
  // No bundle where there is no folder.
  EXPECT_EQ(BundleWithURL(FileURLWithPath(fixture.At("Missing.app"))), nullptr);
  EXPECT_EQ(BundleIdentifier(nullptr), std::nullopt);
}

TEST(ContractBundle, ProgramOutsideABundleHasNoIdentifierOfItsOwn) {
  // The test program is not in a bundle, as the tool is not when run from
  // its build folder: that takes the repair path.
  EXPECT_EQ(BundleIdentifier(platform::MainBundle()), std::nullopt);
}

}  // namespace
}  // namespace contract
