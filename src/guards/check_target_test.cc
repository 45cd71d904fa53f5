#include "guards/check_target.h"

#include <gtest/gtest.h>
#include <plist/plist.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "answers.h"
#include "sim_mac.h"

namespace {

using testing_sim::InfoPlist;
using testing_sim::kDone;
using testing_sim::SimMac;

std::string BinaryInfoPlist(const std::string& identifier) {
  plist_t dict = plist_new_dict();
  plist_dict_set_item(dict, "CFBundleIdentifier",
                      plist_new_string(identifier.c_str()));
  char* bytes = nullptr;
  uint32_t length = 0;
  plist_to_bin(dict, &bytes, &length);
  std::string out(bytes, length);
  free(bytes);
  plist_free(dict);
  return out;
}

struct Case {
  const char* name;
  std::function<void(const SimMac&)> setup;
  Target found;
};

TEST(CheckTarget, PassesOnlyNothingOrTheGenuineBundleReachedWithoutLinks) {
  const Case cases[] = {
      {"nothing installed", [](const SimMac&) {}, Target::kNothingInstalled},
      {"genuine, XML", [](const SimMac& m) { m.InstallTesvar(); },
       Target::kVerified},
      {"genuine, binary",
       [](const SimMac& m) {
         m.InstallBundle(AppPath, BinaryInfoPlist("com.dorvane.tesvar"));
       },
       Target::kVerified},
      {"link at the install path to a genuine bundle",
       [](const SimMac& m) {
         m.InstallTesvar("/Users/tester/Tesvar.app");
         m.Link(m.Host("/Users/tester/Tesvar.app"), AppPath);
       },
       Target::kRefused},
      {"relative link at the install path",
       [](const SimMac& m) {
         m.InstallTesvar("/Applications/Real Tesvar.app");
         m.Link("Real Tesvar.app", AppPath);
       },
       Target::kRefused},
      {"linked folder above the app",
       [](const SimMac& m) {
         m.InstallTesvar("/Volumes/Apps/Tesvar.app");
         std::filesystem::remove_all(m.Host("/Applications"));
         m.Link(m.Host("/Volumes/Apps"), "/Applications");
       },
       Target::kRefused},
      {"different identifier",
       [](const SimMac& m) { m.InstallTesvar(AppPath, "com.example.other"); },
       Target::kRefused},
      {"identifier in other case",
       [](const SimMac& m) { m.InstallTesvar(AppPath, "com.dorvane.Tesvar"); },
       Target::kRefused},
      {"identifier with a suffix",
       [](const SimMac& m) {
         m.InstallTesvar(AppPath, "com.dorvane.tesvar.uninstaller");
       },
       Target::kRefused},
      {"no identifier",
       [](const SimMac& m) {
         m.InstallBundle(AppPath, "<plist version=\"1.0\"><dict/></plist>");
       },
       Target::kRefused},
      {"garbage Info.plist",
       [](const SimMac& m) { m.InstallBundle(AppPath, "\x89garbage\x00\x01"); },
       Target::kRefused},
      {"folder without Info.plist",
       [](const SimMac& m) { m.MakeDirectory(AppPath); }, Target::kRefused},
      {"plain file", [](const SimMac& m) { m.WriteFile(AppPath, "x"); },
       Target::kRefused},
      {"Info.plist is a FIFO",
       [](const SimMac& m) {
         m.MakeDirectory(std::string(AppPath) + "/Contents");
         mkfifo(m.Host(std::string(AppPath) + "/Contents/Info.plist").c_str(),
                0644);
       },
       Target::kRefused},
      {"both tests fail",
       [](const SimMac& m) {
         m.InstallTesvar("/Users/tester/Other.app", "com.example.other");
         m.Link(m.Host("/Users/tester/Other.app"), AppPath);
       },
       Target::kRefused},
      // Nothing exists behind these, as on macOS.
      {"dangling link", [](const SimMac& m) { m.Link("nowhere", AppPath); },
       Target::kNothingInstalled},
      {"link loop",
       [](const SimMac& m) {
         m.Link("Loop.app", AppPath);
         m.Link("Tesvar.app", "/Applications/Loop.app");
       },
       Target::kNothingInstalled},
  };
  for (const Case& c : cases) {
    SimMac mac;
    c.setup(mac);
    mac.SetAnswers({kDone});
    mac.UseInThisProcess();
    EXPECT_EQ(CheckTarget(), c.found) << c.name;
    const std::vector<testing_sim::Json> events = mac.Events();
    if (c.found != Target::kRefused) {
      EXPECT_TRUE(events.empty()) << c.name;
      continue;
    }
    // One refusal, whatever the cause.
    ASSERT_EQ(events.size(), 1u) << c.name;
    EXPECT_EQ(events[0]["title"], "Installation could not be verified");
    EXPECT_EQ(events[0]["text"],
              std::string("The app at /Applications/Tesvar.app is not the "
                          "expected Tesvar installation. Nothing was removed "
                          "or reset. Contact ") +
                  TESVAR_SUPPORT_EMAIL + ".");
    EXPECT_EQ(events[0]["buttons"], std::vector<std::string>{"Done"});
  }
}

TEST(CheckTarget, RefusesHoweverTheDialogCloses) {
  SimMac mac;
  mac.InstallTesvar(AppPath, "com.example.other");
  mac.SetAnswers({R"({"result": -1000})"});
  mac.UseInThisProcess();
  EXPECT_EQ(CheckTarget(), Target::kRefused);
}

}  // namespace
