// The tool's own bundle: a program outside an app bundle, as the tool is
// when run from its build folder, has no identifier, and nothing failed to
// be read. The tool takes the repair path then. An app opened from its
// bundle reads as its own identifier the CFBundleIdentifier of that
// bundle's Info.plist, and no other key's value, which is what tells the
// tool which of its paths to take.

#include <gtest/gtest.h>

#include "contract/fixture.h"
#include "platform/bundle.h"
#include "platform/url.h"
#include "platform/workspace.h"

namespace contract {
namespace {

TEST(ContractBundle, ProgramOutsideAnAppBundleHasNoIdentifierOfItsOwn) {
  const platform::BundleRef own = platform::MainBundle();
  EXPECT_EQ(platform::BundleIdentifier(own), std::nullopt);
  EXPECT_TRUE(platform::IsInfoDictionaryRead(own));
}

TEST(ContractBundle, AppReadsTheIdentifierInItsOwnInfoPlist) {
  // The stand-in's Info.plist names it and its executable otherwise than
  // its identifier, so a value read from another key shows.
  Fixture fixture;
  const std::string bundle = fixture.At("Own Identifier.app");
  fixture.InstallStandIn(bundle, false);
  platform::OpenApplicationAtURL(platform::FileURLWithPath(bundle),
                                 platform::DefaultOpenConfiguration());
  ASSERT_TRUE(fixture.AwaitStandInReady(bundle, 20.0))
      << "the opened stand-in never got ready";
  EXPECT_EQ(fixture.OwnIdentifierOfStandIn(bundle), kStandInIdentifier);
}

}  // namespace
}  // namespace contract
