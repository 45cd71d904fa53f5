// A folder held open: it is the item itself, never what a link leads to;
// what is read through it is that item's, as its file is now; and it tells
// where it is, wherever it has gone. The installation check and the move to
// the Bin rely on all three to act on the one item that passed the test.

#include <gtest/gtest.h>

#include "contract/fixture.h"
#include "platform/file_manager.h"
#include "platform/folder.h"
#include "platform/url.h"

namespace contract {
namespace {

using platform::FileURLWithPath;
using platform::FolderRef;
using platform::IdentifierInFolder;
using platform::OpenFolder;
using platform::PathOfFolder;

// An XML Info.plist holding |identifier|, padded to |size| bytes when that
// is more than it needs.
std::string InfoPlist(const std::string& identifier, std::size_t size = 0) {
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>" +
      identifier + "</string><key>Padding</key><string>";
  const std::string tail = "</string></dict></plist>\n";
  const std::size_t fill =
      size > head.size() + tail.size() ? size - head.size() - tail.size() : 0;
  std::string text = head;
  text.append(fill, 'x');
  text.append(tail);
  return text;
}

TEST(ContractFolder, OnlyAFolderItselfIsOpenedNeverALinksTarget) {
  Fixture fixture;
  const std::string app = fixture.At("Real.app");
  fixture.WriteInfoPlist(app, "com.example.real");
  fixture.MakeLink(app, fixture.At("Link.app"));
  fixture.WriteFile(fixture.At("Plain.app"), "not a folder");
  for (const char* name : {"Link.app", "Plain.app", "Missing.app"})
    EXPECT_EQ(OpenFolder(FileURLWithPath(fixture.At(name))), nullptr) << name;
  const FolderRef real = OpenFolder(FileURLWithPath(app));
  ASSERT_NE(real, nullptr);
  EXPECT_EQ(PathOfFolder(real), app);
  // A link above the folder is followed, and its path says where it is.
  fixture.MakeLink(fixture.folder(), fixture.At("Above"));
  EXPECT_EQ(
      PathOfFolder(OpenFolder(FileURLWithPath(fixture.At("Above/Real.app")))),
      app);
}

TEST(ContractFolder, IdentifierIsReadThroughTheFolderAsItsFileIsNow) {
  Fixture fixture;
  const std::string app = fixture.At("Tesvar.app");
  fixture.WriteInfoPlist(app, "com.example.first");
  const FolderRef folder = OpenFolder(FileURLWithPath(app));
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(IdentifierInFolder(folder), "com.example.first");
  fixture.WriteInfoPlist(app, "com.example.second");
  EXPECT_EQ(IdentifierInFolder(folder), "com.example.second");
  // A link to an Info.plist within the bundle is followed.
  fixture.WriteInfoPlist(fixture.At("Linked.app/Contents/Resources"),
                         "com.example.linked");
  fixture.MakeLink("Resources/Contents/Info.plist",
                   fixture.At("Linked.app/Contents/Info.plist"));
  EXPECT_EQ(
      IdentifierInFolder(OpenFolder(FileURLWithPath(fixture.At("Linked.app")))),
      "com.example.linked");

  // Nothing to read: no identifier.
  fixture.MakeFolder(fixture.At("Bare.app/Contents"));
  fixture.WriteFile(fixture.At("NoKey.app/Contents/Info.plist"),
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<plist version=\"1.0\"><dict><key>CFBundleIdentifier"
                    "</key><integer>7</integer></dict></plist>\n");
  fixture.WriteFile(fixture.At("Garbage.app/Contents/Info.plist"), "\x89\x01");
  // A FIFO is never opened, whatever it would give.
  fixture.MakeFifo(fixture.At("Fifo.app/Contents/Info.plist"),
                   InfoPlist("com.example.fifo"));
  // Nothing larger than 1 MiB is read; what is just under it is.
  fixture.WriteFile(fixture.At("Large.app/Contents/Info.plist"),
                    InfoPlist("com.example.large", (1 << 20) + 1));
  fixture.WriteFile(fixture.At("Under.app/Contents/Info.plist"),
                    InfoPlist("com.example.under", (1 << 20) - 1024));
  EXPECT_EQ(
      IdentifierInFolder(OpenFolder(FileURLWithPath(fixture.At("Under.app")))),
      "com.example.under");
  for (const char* name :
       {"Bare.app", "NoKey.app", "Garbage.app", "Fifo.app", "Large.app"}) {
    const FolderRef bad = OpenFolder(FileURLWithPath(fixture.At(name)));
    ASSERT_NE(bad, nullptr) << name;
    EXPECT_EQ(IdentifierInFolder(bad), std::nullopt) << name;
  }
  EXPECT_EQ(IdentifierInFolder(nullptr), std::nullopt);
}

TEST(ContractFolder, HeldFolderStaysTheItemWhateverIsPutAtItsPath) {
  Fixture fixture;
  const std::string app = fixture.At("Tesvar.app");
  fixture.WriteInfoPlist(app, "com.example.held");
  const FolderRef held = OpenFolder(FileURLWithPath(app));
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(PathOfFolder(held), app);
  // Another program moves it away and puts another item in its place. The
  // new name is taken as it is, whatever it looks like.
  fixture.Move(app, fixture.At("Elsewhere (deleted)"));
  fixture.WriteInfoPlist(app, "com.example.decoy");
  EXPECT_EQ(PathOfFolder(held), fixture.At("Elsewhere (deleted)"));
  EXPECT_EQ(IdentifierInFolder(held), "com.example.held");
  EXPECT_EQ(IdentifierInFolder(OpenFolder(FileURLWithPath(app))),
            "com.example.decoy");
}

TEST(ContractFolder, RemovedFolderIsSaidToBeNowhereOrWhereNothingIs) {
  // The uninstall takes where the held folder is for where the app went: a
  // folder that is gone must never send it to another item.
  Fixture fixture;
  const std::string app = fixture.At("Gone.app");
  fixture.WriteInfoPlist(app, "com.example.gone");
  const FolderRef held = OpenFolder(FileURLWithPath(app));
  ASSERT_NE(held, nullptr);
  fixture.Delete(app);
  // Where Linux's /proc says a removed item is: a name an item can have.
  fixture.MakeFolder(app + " (deleted)");
  const std::string where = PathOfFolder(held);
  EXPECT_TRUE(where.empty() ||
              platform::ExistenceAtPath(where) != platform::Existence::kExists)
      << where;
  EXPECT_EQ(IdentifierInFolder(held), std::nullopt);
}

}  // namespace
}  // namespace contract
