// The file manager: what exists, and the move to the Bin that the uninstall
// makes and then checks by the place it hands back.

#include <gtest/gtest.h>

#include "contract/fixture.h"
#include "platform/file_manager.h"
#include "platform/url.h"

namespace contract {
namespace {

using platform::FileExistsAtPath;
using platform::FileURLWithPath;
using platform::Path;

TEST(ContractFileManager, ExistenceFollowsLinks) {
  Fixture fixture;
  fixture.WriteFile(fixture.At("File"), "x");
  fixture.MakeFolder(fixture.At("Folder.app"));
  fixture.MakeLink("Folder.app", fixture.At("Link.app"));
  fixture.MakeLink("Nowhere.app", fixture.At("Dangling.app"));
  fixture.MakeLink("LoopB.app", fixture.At("LoopA.app"));
  fixture.MakeLink("LoopA.app", fixture.At("LoopB.app"));
  const std::pair<const char*, bool> cases[] = {
      {"File", true},          {"Folder.app", true}, {"Link.app", true},
      {"Dangling.app", false}, {"LoopA.app", false}, {"Missing", false},
  };
  for (const auto& [name, exists] : cases)
    EXPECT_EQ(FileExistsAtPath(fixture.At(name)), exists) << name;
}

TEST(ContractFileManager, MoveToTheBinHandsBackTheSameItemInItsNewPlace) {
  Fixture fixture;
  const std::string item = fixture.At("Tesvar Contract Item.app");
  fixture.WriteFile(item + "/Contents/data", "first");
  const auto identity = platform::FileResourceIdentifier(FileURLWithPath(item));

  const platform::URLRef binned =
      platform::TrashItemAtURL(FileURLWithPath(item));
  ASSERT_NE(binned, nullptr);
  fixture.RemoveAtEnd(Path(binned));
  EXPECT_FALSE(FileExistsAtPath(item));
  EXPECT_NE(Path(binned), item);
  EXPECT_EQ(fixture.ReadFile(Path(binned) + "/Contents/data"), "first");
  EXPECT_TRUE(
      platform::IsEqual(platform::FileResourceIdentifier(binned), identity));

  // An item of the same name goes beside the first, never over it.
  fixture.WriteFile(item + "/Contents/data", "second");
  const platform::URLRef second =
      platform::TrashItemAtURL(FileURLWithPath(item));
  ASSERT_NE(second, nullptr);
  fixture.RemoveAtEnd(Path(second));
  EXPECT_NE(Path(second), Path(binned));
  EXPECT_EQ(fixture.ReadFile(Path(second) + "/Contents/data"), "second");
  EXPECT_EQ(fixture.ReadFile(Path(binned) + "/Contents/data"), "first");
}

TEST(ContractFileManager, MoveThatCannotBeMadeLeavesTheItemInPlace) {
  Fixture fixture;
  const std::string item = fixture.At("Locked/Stays.app");
  fixture.WriteFile(item + "/Contents/data", "kept");
  fixture.PreventMoveToBin(item);
  EXPECT_EQ(platform::TrashItemAtURL(FileURLWithPath(item)), nullptr);
  EXPECT_EQ(fixture.ReadFile(item + "/Contents/data"), "kept");

  // Nothing there: nothing moved.
  EXPECT_EQ(platform::TrashItemAtURL(FileURLWithPath(fixture.At("Missing"))),
            nullptr);
}

}  // namespace
}  // namespace contract
