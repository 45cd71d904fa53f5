#include "platform/file_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "sim_mac.h"

namespace {

namespace fs = std::filesystem;
using testing_sim::SimMac;

TEST(SimFileManager, ItemOnAnotherVolumeGoesToThatVolumesBin) {
  // As Finder and NSFileManager do on macOS: not to the home Bin, which
  // would take a copy across volumes, but to the volume's .Trashes/<uid>.
  SimMac mac;
  struct stat shm, here;
  if (stat("/dev/shm", &shm) != 0 || stat(mac.root().c_str(), &here) != 0 ||
      shm.st_dev == here.st_dev) {
    GTEST_SKIP() << "no second file system at /dev/shm";
  }
  const std::string volume =
      "/dev/shm/tesvar-volume-" + fs::path(mac.root()).filename().string();
  struct Removed {
    std::string path;
    ~Removed() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } removed{volume};
  fs::create_directories(volume + "/Folder/Item.app/Contents");
  mac.Link(volume, "/Volumes/External");
  mac.UseInThisProcess();
  platform::URLRef moved;
  ASSERT_TRUE(platform::TrashItemAtURL(
      platform::FileURLWithPath("/Volumes/External/Folder/Item.app"), &moved));
  const std::string bin =
      "/Volumes/External/.Trashes/" + std::to_string(getuid());
  EXPECT_EQ(platform::Path(moved), bin + "/Item.app");
  EXPECT_TRUE(fs::is_directory(volume + "/.Trashes/" +
                               std::to_string(getuid()) + "/Item.app"));
  EXPECT_FALSE(mac.Exists(testing_sim::kBin));
}

}  // namespace
