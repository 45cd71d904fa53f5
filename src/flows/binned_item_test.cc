#include "flows/binned_item.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "mounts.h"
#include "platform/file_manager.h"
#include "platform/folder.h"
#include "platform/url.h"
#include "shared/constants.h"
#include "sim_mac.h"

namespace {

using testing_sim::PrivateMounts;
using testing_sim::SimMac;
constexpr BinnedResult kVerified = BinnedResult::kVerifiedFolder;
constexpr BinnedResult kNot = BinnedResult::kNotTheVerifiedFolder;
constexpr BinnedResult kCannotTell = BinnedResult::kCannotTell;

struct Case {
  const char* name;
  const char* held;
  const char* binned;
  BinnedResult result;
};

void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases)
    EXPECT_EQ(WhatWasBinnedAt(c.held, c.binned), c.result) << c.name;
}

TEST(WhatWasBinnedAt, TellsTheSpellingsOfOneItemFromLookAlikes) {
  SimMac mac;
  mac.MakeDirectory("/Users/tester/.Trash");
  mac.MakeDirectory("/private/var/tester/.Trash");
  mac.Link(mac.Host("/Users/tester"), "/Users/linked");
  // Folders that only look like the Bin: one under /private, which on a Mac
  // only root can make, and one elsewhere.
  mac.MakeDirectory("/private/Users/tester/.Trash");
  mac.MakeDirectory("/elsewhere/Users/tester/.Trash");
  mac.UseInThisProcess();
  ExpectCases({
      {"the same path", "/Users/tester/.Trash/Tesvar.app",
       "/Users/tester/.Trash/Tesvar.app", kVerified},
      {"a home through a link", "/Users/tester/.Trash/Tesvar.app",
       "/Users/linked/.Trash/Tesvar.app", kVerified},
      {"/private in front, through /var", "/private/var/tester/.Trash/T.app",
       "/var/tester/.Trash/T.app", kVerified},
      {"a look-alike under /private", "/private/Users/tester/.Trash/T.app",
       "/Users/tester/.Trash/T.app", kNot},
      {"a folder named like the Bin elsewhere",
       "/elsewhere/Users/tester/.Trash/T.app", "/Users/tester/.Trash/T.app",
       kNot},
      // The system never names a folder through a link: one in that
      // spelling now was put there since, and it names nothing sure.
      {"/private taken off the held side", "/var/tester/.Trash/T.app",
       "/private/var/tester/.Trash/T.app", kCannotTell},
      {"a renamed item", "/Users/tester/.Trash/Tesvar 2.app",
       "/Users/tester/.Trash/Tesvar.app", kNot},
      {"the item in another letter case", "/Users/tester/.Trash/tesvar.app",
       "/Users/tester/.Trash/Tesvar.app", kNot},
      // On a volume that ignores letter case, the Bin itself.
      {"the Bin in another letter case", "/Users/tester/.trash/Tesvar.app",
       "/Users/tester/.Trash/Tesvar.app", kCannotTell},
      // Here a file system that tells letter case apart: another folder, or
      // none. (On a Mac's usual volume the system would name it /Users.)
      {"the home in another letter case", "/Users/tester/.Trash/Tesvar.app",
       "/users/tester/.Trash/Tesvar.app", kCannotTell},
      {"a home that is not there", "/Users/tester/.Trash/Tesvar.app",
       "/Users/gone/.Trash/Tesvar.app", kCannotTell},
      {"one folder deeper, in the Bin", "/Users/tester/.Trash/x/Tesvar.app",
       "/Users/tester/.Trash/Tesvar.app", kCannotTell},
      {"too short to be in a Bin", "/Tesvar.app", "/.Trash/Tesvar.app", kNot},
      {"the move names no Bin", "/Users/tester/.Trash/Tesvar.app",
       "/Tesvar.app", kCannotTell},
  });
}

// The verified folder held, as the uninstall holds it, and moved to the Bin
// by the platform's own move.
class BinnedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mac_.InstallTesvar(AppPath);
    mac_.UseInThisProcess();
  }
  platform::FolderRef HoldInstallation() const {
    return platform::OpenFolder(platform::FileURLWithPath(AppPath));
  }
  // The move, and what its URL says of |verified|.
  BinnedResult Move(const platform::FolderRef& verified) const {
    platform::URLRef binned;
    EXPECT_TRUE(
        platform::TrashItemAtURL(platform::FileURLWithPath(AppPath), &binned));
    return WhatWasBinned(verified, binned);
  }
  std::string Uid() const { return std::to_string(geteuid()); }

  SimMac mac_;
};

TEST_F(BinnedTest, TheVerifiedFolderMovedToTheHomeBin) {
  const platform::FolderRef verified = HoldInstallation();
  ASSERT_NE(verified, nullptr);
  EXPECT_EQ(Move(verified), kVerified);
  EXPECT_TRUE(mac_.Exists("/Users/tester/.Trash/Tesvar.app"));
}

TEST_F(BinnedTest, WhatCannotBeToldIsNeverTheVerifiedFolder) {
  const platform::FolderRef verified = HoldInstallation();
  ASSERT_NE(verified, nullptr);
  // The platform did not say where it moved the item.
  EXPECT_EQ(WhatWasBinned(verified, nullptr), kCannotTell);
  // The folder cannot say where it is.
  EXPECT_EQ(WhatWasBinned(nullptr, platform::FileURLWithPath(
                                       "/Users/tester/.Trash/Tesvar.app")),
            kCannotTell);
}

TEST_F(BinnedTest, AnotherItemPutInItsPlaceIsWhatWentToTheBin) {
  const platform::FolderRef verified = HoldInstallation();
  ASSERT_NE(verified, nullptr);
  std::filesystem::rename(mac_.Host(AppPath), mac_.Host("/Users/tester/T.app"));
  mac_.InstallBundle(AppPath, "com.example.other");
  EXPECT_EQ(Move(verified), kNot);
}

TEST_F(BinnedTest, ABinThatIsALinkIsNeverSaidToHoldAnotherItem) {
  // ~/.Trash a link to ~/OtherBin: whether macOS lets the Bin be a link is
  // not known. The move goes through it, and its URL names ~/.Trash; the
  // folder names ~/OtherBin, which is not looked at, nor is the link.
  mac_.MakeDirectory("/Users/tester/OtherBin");
  mac_.Link("OtherBin", "/Users/tester/.Trash");
  const platform::FolderRef verified = HoldInstallation();
  ASSERT_NE(verified, nullptr);
  EXPECT_EQ(Move(verified), kCannotTell);
  EXPECT_TRUE(std::filesystem::is_directory(
      mac_.Host("/Users/tester/OtherBin/Tesvar.app")));
}

TEST_F(BinnedTest, AHomeOnAnotherVolumeLeavesTheItemInItsVolumesBin) {
  // The home on a mount of its own: the item cannot be renamed into the
  // home Bin, and goes to the Bin of its own volume.
  PrivateMounts mounts;
  if (!mounts.unavailable().empty()) GTEST_SKIP() << mounts.unavailable();
  mac_.MakeDirectory("/Volumes/Home/tester");
  ASSERT_TRUE(mounts.Bind(mac_.Host("/Volumes/Home/tester"),
                          mac_.Host("/Users/tester")));
  const platform::FolderRef verified = HoldInstallation();
  ASSERT_NE(verified, nullptr);
  EXPECT_EQ(Move(verified), kVerified);
  EXPECT_TRUE(std::filesystem::is_directory(
      mac_.Host("/.Trashes/" + Uid() + "/Tesvar.app")));
  EXPECT_FALSE(mac_.Exists("/Users/tester/.Trash/Tesvar.app"));
  // .Trashes may be searched and written by all, read by none but root.
  const auto trashes = std::filesystem::status(mac_.Host("/.Trashes"));
  EXPECT_EQ(trashes.permissions() & std::filesystem::perms::mask,
            std::filesystem::perms::owner_write |
                std::filesystem::perms::owner_exec |
                std::filesystem::perms::group_write |
                std::filesystem::perms::group_exec |
                std::filesystem::perms::others_write |
                std::filesystem::perms::others_exec |
                std::filesystem::perms::sticky_bit);
  // Neither it nor the user's Bin in it is opened.
  EXPECT_EQ(platform::OpenFolder(platform::FileURLWithPath("/.Trashes")),
            nullptr);
  EXPECT_EQ(platform::OpenFolder(platform::FileURLWithPath(
                "/.Trashes/" + Uid() + "/Tesvar.app")),
            nullptr);
}

TEST_F(BinnedTest, FoldersSpeltFromTheDataVolumesMountPoint) {
  // /System/Volumes/Data names the folders of the data volume as "/" does
  // (the firmlinks), and names the others, such as its .Trashes, alone;
  // resolving links collapses neither. Here a mount of the root there, which
  // names every folder both ways.
  PrivateMounts mounts;
  if (!mounts.unavailable().empty()) GTEST_SKIP() << mounts.unavailable();
  mac_.MakeDirectory("/Users/tester/.Trash");
  mac_.MakeDirectory("/.Trashes/" + Uid());
  mac_.MakeDirectory("/private/Users/tester/.Trash");
  ASSERT_TRUE(mounts.Bind(mac_.root(), mac_.Host("/System/Volumes/Data")));
  const std::string bin = "/.Trashes/" + Uid() + "/Tesvar.app";
  ExpectCases({
      {"the volume's Bin, the URL spelt from the mount point", bin.c_str(),
       ("/System/Volumes/Data" + bin).c_str(), kVerified},
      {"the volume's Bin, the folder spelt from the mount point",
       ("/System/Volumes/Data" + bin).c_str(), bin.c_str(), kVerified},
      {"the home Bin, the folder spelt from the mount point",
       "/System/Volumes/Data/Users/tester/.Trash/Tesvar.app",
       "/Users/tester/.Trash/Tesvar.app", kVerified},
      {"a look-alike, spelt from the mount point",
       "/System/Volumes/Data/private/Users/tester/.Trash/Tesvar.app",
       "/Users/tester/.Trash/Tesvar.app", kNot},
  });
}

}  // namespace
