// The tool's own bundle: a program outside an app bundle, as the tool is
// when run from its build folder, has no identifier, and nothing failed to
// be read. The tool takes the repair path then.

#include <gtest/gtest.h>

#include "platform/bundle.h"

namespace contract {
namespace {

TEST(ContractBundle, ProgramOutsideAnAppBundleHasNoIdentifierOfItsOwn) {
  const platform::BundleRef own = platform::MainBundle();
  EXPECT_EQ(platform::BundleIdentifier(own), std::nullopt);
  EXPECT_TRUE(platform::IsInfoDictionaryRead(own));
}

}  // namespace
}  // namespace contract
