// The file manager: what is at a path, and the move to the Bin, which the
// uninstall makes and then checks through the folder it held open, asking
// nothing of the Bin itself.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "contract/fixture.h"
#include "platform/file_manager.h"
#include "platform/folder.h"
#include "platform/url.h"

namespace contract {
namespace {

using platform::ExistenceAtPath;
using platform::FileURLWithPath;
using platform::Path;
using Existence = platform::Existence;

std::string Parent(const std::string& path) {
  return path.substr(0, path.rfind('/'));
}

std::string Name(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

// |prefix| and then what no earlier run has used: on a Mac the Bin keeps
// what earlier runs left there.
std::string UniqueName(const std::string& prefix) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto nanoseconds =
      std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
  return prefix + " " + std::to_string(static_cast<int>(getpid())) + "-" +
         std::to_string(static_cast<unsigned long>(nanoseconds));
}

// Moves the item at |path| to the Bin; its new place, empty when it did not
// move.
std::string Trash(Fixture& fixture, const std::string& path) {
  platform::URLRef moved;
  if (!platform::TrashItemAtURL(FileURLWithPath(path), &moved)) return "";
  const std::string place = Path(moved);
  fixture.RemoveAtEnd(place);
  return place;
}

TEST(ContractFileManager, ExistenceFollowsLinksAndSaysWhenNothingIsThere) {
  Fixture fixture;
  fixture.WriteFile(fixture.At("File"), "x");
  fixture.MakeFolder(fixture.At("Folder.app"));
  fixture.MakeLink("Folder.app", fixture.At("Link.app"));
  fixture.MakeLink("Nowhere.app", fixture.At("Dangling.app"));
  fixture.MakeLink("LoopB.app", fixture.At("LoopA.app"));
  fixture.MakeLink("LoopA.app", fixture.At("LoopB.app"));
  const std::pair<std::string, Existence> cases[] = {
      {"File", Existence::kExists},
      {"Folder.app", Existence::kExists},
      {"Link.app", Existence::kExists},
      {"Dangling.app", Existence::kNothing},
      {"LoopA.app", Existence::kNothing},
      {"Missing", Existence::kNothing},
      {"File/Below", Existence::kNothing},  // A file is no folder.
      // A look that failed otherwise (ENAMETOOLONG) tells nothing.
      {std::string(300, 'n') + ".app", Existence::kUnknown},
  };
  for (const auto& [name, existence] : cases)
    EXPECT_EQ(ExistenceAtPath(fixture.At(name)), existence) << name;
}

TEST(ContractFileManager, MovedItemIsInTheBinAndTheFolderHeldOpenIsFoundThere) {
  Fixture fixture;
  const std::string name = UniqueName("Tesvar Contract Item") + ".app";
  const std::string item = fixture.At(name);
  fixture.WriteInfoPlist(item, "com.example.first");
  const platform::FolderRef first = platform::OpenFolder(FileURLWithPath(item));
  ASSERT_NE(first, nullptr);

  const std::string binned = Trash(fixture, item);
  ASSERT_FALSE(binned.empty());
  EXPECT_EQ(ExistenceAtPath(item), Existence::kNothing);
  // In the Bin, not beside its old place, and the held folder went with it.
  // No item there had its name, so it keeps it.
  EXPECT_EQ(Parent(binned), fixture.BinFolder());
  EXPECT_EQ(Name(binned), name);
  EXPECT_EQ(platform::PathOfFolder(first), binned);

  // An item of the same name goes beside the first, never over it.
  fixture.WriteInfoPlist(item, "com.example.second");
  const platform::FolderRef second =
      platform::OpenFolder(FileURLWithPath(item));
  const std::string beside = Trash(fixture, item);
  ASSERT_FALSE(beside.empty());
  EXPECT_NE(beside, binned);
  EXPECT_EQ(Parent(beside), fixture.BinFolder());
  EXPECT_EQ(platform::PathOfFolder(second), beside);
  EXPECT_EQ(platform::PathOfFolder(first), binned);
}

TEST(ContractFileManager, MoveOfALinkMovesTheLinkAndLeavesItsTarget) {
  Fixture fixture;
  const std::string target = fixture.At("Target.app");
  fixture.WriteInfoPlist(target, "com.example.target");
  const std::string link = fixture.At("Tesvar Contract Link.app");
  fixture.MakeLink(target, link);
  const platform::FolderRef held =
      platform::OpenFolder(FileURLWithPath(target));
  ASSERT_NE(held, nullptr);
  ASSERT_FALSE(Trash(fixture, link).empty());
  EXPECT_EQ(ExistenceAtPath(link), Existence::kNothing);
  EXPECT_EQ(ExistenceAtPath(target), Existence::kExists);
  EXPECT_EQ(platform::PathOfFolder(held), target);
}

TEST(ContractFileManager, MoveThatCannotBeMadeLeavesTheItemInPlace) {
  Fixture fixture;
  const std::string item = fixture.At("Locked/Stays.app");
  fixture.WriteFile(item + "/Contents/data", "kept");
  fixture.PreventMoveToBin(item);
  platform::URLRef moved;
  EXPECT_FALSE(platform::TrashItemAtURL(FileURLWithPath(item), &moved));
  EXPECT_EQ(moved, nullptr);
  EXPECT_EQ(fixture.ReadFile(item + "/Contents/data"), "kept");

  // Nothing there: nothing moved.
  EXPECT_FALSE(
      platform::TrashItemAtURL(FileURLWithPath(fixture.At("Missing")), &moved));
}

TEST(ContractFileManager, TheBinIsPrivate) {
  // As for an app without Full Disk Access on macOS 10.15 and later: what is
  // in the Bin cannot be opened for reading, however it is reached. Only a
  // runner with Full Disk Access, told apart by what else it may read, is
  // let off; a readable Bin is never taken for it.
  Fixture fixture;
  if (fixture.HasFullDiskAccess()) {
    GTEST_SKIP() << "this test runner has Full Disk Access (the probes "
                    "above), under which the Bin is not private: the Bin's "
                    "privacy is not settled by this run";
  }
  const std::string name = "Tesvar Contract Private.app";
  const std::string item = fixture.At(name);
  fixture.WriteInfoPlist(item, "com.example.private");
  const platform::FolderRef held = platform::OpenFolder(FileURLWithPath(item));
  ASSERT_NE(held, nullptr);
  ASSERT_EQ(platform::IdentifierInFolder(held), "com.example.private");
  const std::string binned = Trash(fixture, item);
  ASSERT_FALSE(binned.empty());
  fixture.MakeLink(fixture.BinFolder(), fixture.At("Bin"));
  const std::string linked = fixture.At("Bin/" + Name(binned));
  for (const std::string& path : {binned, linked}) {
    EXPECT_EQ(platform::OpenFolder(FileURLWithPath(path)), nullptr) << path;
    const Existence there = ExistenceAtPath(path);
    const platform::URLRef resolved =
        platform::URLByResolvingSymlinksInPath(FileURLWithPath(path));
    EXPECT_NE(there, Existence::kNothing) << path;
    if (fixture.RefusesEveryLookIntoTheBin()) {
      EXPECT_EQ(there, Existence::kUnknown) << path;
      EXPECT_EQ(resolved, nullptr) << Path(resolved);
    }
  }
  EXPECT_EQ(platform::IdentifierInFolder(held), std::nullopt);
  // Where the held folder is can still be asked of its descriptor.
  EXPECT_EQ(platform::PathOfFolder(held), binned);
}

}  // namespace
}  // namespace contract
