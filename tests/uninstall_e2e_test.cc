// The uninstall job, driven through the built uninstaller bundle.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "answers.h"
#include "claims.h"
#include "sim_mac.h"

namespace {

using testing_sim::ConfirmUninstall;
using testing_sim::EventAt;
using testing_sim::ExecutableOf;
using testing_sim::Json;
using testing_sim::kBin;
using testing_sim::kCancel;
using testing_sim::kDone;
using testing_sim::kMenuUninstall;
using testing_sim::kShowApplications;
using testing_sim::SimMac;
using testing_sim::ToolRun;
using testing_sim::UninstallerBundle;

const char kRemoved[] = "Tesvar removed";
const char kIncomplete[] = "App removed; permission cleanup incomplete";
const char kNotRemoved[] = "Tesvar was not removed";

const char kResetText[] =
    "Tesvar was removed and macOS confirmed its keyboard-permission resets. "
    "Close and reopen System Settings if an old entry remains visible. After "
    "reinstalling, approve the new installed copy again. Fonts, documents and "
    "account data were kept.";
const char kKeptText[] =
    "Tesvar was removed. Keyboard permissions were left unchanged as "
    "selected. Fonts, documents and account data were kept.";
const char kIncompleteText[] =
    "The app was removed, but macOS did not confirm every permission reset. "
    "Before reinstalling, remove the old Tesvar entry in Accessibility and "
    "Input Monitoring where available. Close and reopen System Settings to "
    "refresh its list. Other apps and your documents were not changed.";

// A Mac with Tesvar installed beside things the uninstall must not touch.
class UninstallTest : public ::testing::Test {
 protected:
  void SetUp() override { Prepare(mac_); }

  // Makes |mac| what every test starts from, for a test that needs a new
  // Mac per case.
  static void Prepare(const SimMac& mac) {
    mac.InstallTesvar();
    claims::MarkGenuine(mac);
    mac.WriteFile(std::string(AppPath) + "/Contents/Resources/Converter.dat",
                  "converter data");
    mac.InstallTesvar("/Applications/Other.app", "com.example.other");
    mac.WriteFile("/Users/tester/Library/Fonts/Tesvar Sans.ttf", "font");
    mac.WriteFile("/Users/tester/Documents/notes.txt", "notes");
    mac.WriteFile(
        "/Users/tester/Library/Application Support/Tesvar/account.json", "{}");
    mac.WriteResetTool("exit 0");
  }

  // Every claim of every dialog |run| showed holds on |mac|, with |world|
  // saying what the test set up.
  static void ExpectClaims(const SimMac& mac, const ToolRun& run,
                           claims::World world = {},
                           const std::string& context = "") {
    world.others_untouched =
        mac.ReadFile("/Users/tester/Library/Fonts/Tesvar Sans.ttf") == "font" &&
        mac.ReadFile("/Users/tester/Documents/notes.txt") == "notes";
    claims::ExpectClaimsHold(claims::Observe(mac, run, world), context);
  }

  void ExpectBystandersUntouched() const {
    EXPECT_TRUE(mac_.Exists("/Applications/Other.app/Contents/Info.plist"));
    EXPECT_EQ(mac_.ReadFile("/Users/tester/Library/Fonts/Tesvar Sans.ttf"),
              "font");
    EXPECT_EQ(mac_.ReadFile("/Users/tester/Documents/notes.txt"), "notes");
    EXPECT_EQ(
        mac_.ReadFile(
            "/Users/tester/Library/Application Support/Tesvar/account.json"),
        "{}");
  }

  void ExpectAppInBinAs(const std::string& name) const {
    EXPECT_FALSE(mac_.Exists(AppPath));
    EXPECT_EQ(mac_.ReadFile(std::string(kBin) + "/" + name +
                            "/Contents/Resources/Converter.dat"),
              "converter data");
  }

  void ExpectAppInPlace() const {
    EXPECT_EQ(mac_.ReadFile(std::string(AppPath) +
                            "/Contents/Resources/Converter.dat"),
              "converter data");
  }

  SimMac mac_;
};

TEST_F(UninstallTest, DeclinedConfirmationChangesNothing) {
  for (const std::string& answer :
       {std::string(kCancel),
        std::string(R"({"press": "Cancel", "toggle": 1})"),
        std::string(R"({"result": -1000})"),
        std::string(R"({"result": 1002})")}) {
    mac_.SetAnswers({kMenuUninstall, answer, kDone});
    const ToolRun run = mac_.RunUninstaller();
    EXPECT_EQ(
        run.AlertTitles(),
        (std::vector<std::string>{"Tesvar maintenance", "Uninstall Tesvar?"}))
        << answer;
    ExpectClaims(mac_, run, {}, answer);
    EXPECT_TRUE(mac_.ResetToolCalls().empty());
    ExpectAppInPlace();
  }
  ExpectBystandersUntouched();
}

TEST_F(UninstallTest, ConfirmationCarriesTheTickedCleanupBox) {
  mac_.SetAnswers({kMenuUninstall, kCancel});
  const ToolRun run = mac_.RunUninstaller();
  ExpectClaims(mac_, run);
  const Json confirmation = EventAt(run.Of("alert"), 1);
  EXPECT_EQ(confirmation["checkbox"],
            (Json{{"title",
                   "Clear Tesvar keyboard permissions for a clean reinstall"},
                  {"state", 1}}));
  EXPECT_EQ(confirmation["buttons"],
            (std::vector<std::string>{"Cancel", "Uninstall Tesvar"}));
  EXPECT_TRUE(confirmation["text"].get<std::string>().starts_with(
      "Save any unsaved Converter text first. Tesvar will close and "
      "/Applications/Tesvar.app will move to the Bin."));
}

TEST_F(UninstallTest, OutcomeFollowsTheBoxTheResetsAndTheMove) {
  struct Case {
    const char* name;
    int toggles;
    const char* reset_tool;
    int accessibility_status;
    int expected_resets;
    const char* title;
    const char* text;
  } cases[] = {
      {"ticked, confirmed", 0, "exit 0", 0, 2, kRemoved, kResetText},
      {"ticked twice over", 2, "exit 0", 0, 2, kRemoved, kResetText},
      {"ticked, one unconfirmed", 0,
       "[ \"$2\" = Accessibility ] && exit 1; exit 0", 1, 2, kIncomplete,
       kIncompleteText},
      {"unticked", 1, "exit 0", 0, 0, kRemoved, kKeptText},
      {"unticked after three clicks", 3, "exit 1", 1, 0, kRemoved, kKeptText},
  };
  for (const Case& c : cases) {
    SimMac mac;  // Each case moves Tesvar to the Bin.
    Prepare(mac);
    mac.WriteResetTool(c.reset_tool);
    const pid_t app = mac.StartApp(AppPath);
    mac.SetAnswers({kMenuUninstall, ConfirmUninstall(c.toggles), kDone});
    const ToolRun run = mac.RunUninstaller();
    claims::World world;
    world.initial = app;
    world.reset_status["Accessibility"] = c.accessibility_status;
    ExpectClaims(mac, run, world, c.name);
    EXPECT_EQ(run.AlertTitles(),
              (std::vector<std::string>{"Tesvar maintenance",
                                        "Uninstall Tesvar?", c.title}))
        << c.name;
    const Json result = EventAt(run.Of("alert"), 2);
    EXPECT_EQ(result["text"], c.text) << c.name;
    EXPECT_EQ(result["buttons"], std::vector<std::string>{"Done"});
    EXPECT_EQ(mac.ResetToolCalls().size(),
              static_cast<std::size_t>(c.expected_resets))
        << c.name;
    EXPECT_TRUE(SimMac::Ends(app));
    // Quit, then any reset, then the move.
    std::vector<std::string> work;
    for (const std::string& kind : run.Kinds())
      if (kind != "activate" && kind != "alert") work.push_back(kind);
    std::vector<std::string> expected = {"app-terminate"};
    expected.insert(expected.end(), c.expected_resets, "launch");
    expected.push_back("trash");
    EXPECT_EQ(work, expected) << c.name;
    const Json trash = EventAt(run.Of("trash"), 0);
    EXPECT_EQ(trash["path"], AppPath);
    EXPECT_EQ(trash["moved"], true);
    EXPECT_EQ(trash["to"], std::string(kBin) + "/Tesvar.app");
    EXPECT_FALSE(mac.Exists(AppPath));
    EXPECT_TRUE(
        mac.Exists(std::string(kBin) + "/Tesvar.app/Contents/Info.plist"));
  }
}

TEST_F(UninstallTest, MovesBesideAnEarlierItemInTheBin) {
  mac_.WriteFile(std::string(kBin) + "/Tesvar.app/old", "earlier");
  mac_.WriteFile(std::string(kBin) + "/Tesvar 2.app", "also earlier");
  mac_.SetAnswers({kMenuUninstall, ConfirmUninstall(0), kDone});
  const ToolRun run = mac_.RunUninstaller();
  ExpectClaims(mac_, run);
  EXPECT_EQ(run.LastAlertTitle(), kRemoved);
  EXPECT_EQ(EventAt(run.Of("trash"), 0)["to"],
            std::string(kBin) + "/Tesvar 3.app");
  ExpectAppInBinAs("Tesvar 3.app");
  EXPECT_EQ(mac_.ReadFile(std::string(kBin) + "/Tesvar.app/old"), "earlier");
  EXPECT_EQ(mac_.ReadFile(std::string(kBin) + "/Tesvar 2.app"), "also earlier");
  ExpectBystandersUntouched();
}

TEST_F(UninstallTest, BinMadeWhenMissing) {
  ASSERT_FALSE(mac_.Exists(kBin));
  mac_.SetAnswers({kMenuUninstall, ConfirmUninstall(1), kDone});
  const ToolRun run = mac_.RunUninstaller();
  ExpectClaims(mac_, run);
  EXPECT_EQ(run.LastAlertTitle(), kRemoved);
  ExpectAppInBinAs("Tesvar.app");
  ExpectBystandersUntouched();
}

TEST_F(UninstallTest, FailedMoveShowsOneDialogWhateverTheResetsGave) {
  // The failure's own text, the same however the resets went: it does not
  // mention the approvals, and a reset made stays in effect.
  const std::string failure_text =
      "macOS could not move the app to the Bin. Quit Tesvar, then move "
      "/Applications/Tesvar.app to the Bin in Finder and approve the "
      "administrator prompt if requested. Your account settings, fonts and "
      "documents have not been deleted.";
  struct Case {
    int toggles;
    const char* reset_tool;
    int status;
    std::size_t resets;
  } cases[] = {
      {0, "exit 0", 0, 2},
      {0, "exit 1", 1, 2},
      {1, "exit 0", 0, 0},
  };
  mac_.WriteFile(kBin, "a file where the Bin should be");
  for (const Case& c : cases) {
    mac_.WriteResetTool(c.reset_tool);
    std::filesystem::remove(mac_.Host("/tccutil.calls"));
    mac_.SetAnswers({kMenuUninstall, ConfirmUninstall(c.toggles), kDone});
    const ToolRun run = mac_.RunUninstaller();
    claims::World world;
    world.reset_status = {{"Accessibility", c.status},
                          {"ListenEvent", c.status}};
    ExpectClaims(mac_, run, world, c.reset_tool);
    EXPECT_EQ(run.LastAlertTitle(), kNotRemoved) << c.reset_tool;
    const Json failure = EventAt(run.Of("alert"), -1);
    EXPECT_EQ(failure["text"], failure_text);
    EXPECT_EQ(failure["buttons"],
              (std::vector<std::string>{"Show Applications", "Done"}));
    EXPECT_EQ(mac_.ResetToolCalls().size(), c.resets);  // Before the move.
    const Json trash = EventAt(run.Of("trash"), 0);
    EXPECT_EQ(trash["moved"], false);
    EXPECT_EQ(trash["to"], nullptr);
    EXPECT_TRUE(run.Of("reveal").empty());
    ExpectAppInPlace();
  }
  EXPECT_EQ(mac_.ReadFile(kBin), "a file where the Bin should be");
  ExpectBystandersUntouched();
}

TEST_F(UninstallTest, ShowApplicationsRevealsTheAppOnce) {
  mac_.WriteFile(kBin, "not a folder");
  mac_.SetAnswers(
      {kMenuUninstall, ConfirmUninstall(1), kShowApplications, kDone});
  const ToolRun run = mac_.RunUninstaller();
  ExpectClaims(mac_, run);
  EXPECT_EQ(run.AlertTitles(),
            (std::vector<std::string>{"Tesvar maintenance", "Uninstall Tesvar?",
                                      kNotRemoved}));
  ASSERT_EQ(run.Of("reveal").size(), 1u);
  EXPECT_EQ(run.Of("reveal")[0]["paths"], std::vector<std::string>{AppPath});
  EXPECT_EQ(EventAt(run.events, -1)["event"], "reveal");
  ExpectAppInPlace();
}

TEST_F(UninstallTest, NothingInstalledIsReportedAsRemovedWithoutAMove) {
  std::filesystem::remove_all(mac_.Host(AppPath));
  struct Case {
    int toggles;
    const char* reset_tool;
    int status;
    const char* title;
    const char* text;
  } cases[] = {
      {0, "exit 0", 0, kRemoved, kResetText},
      {0, "exit 1", 1, kIncomplete, kIncompleteText},
      {1, "exit 1", 1, kRemoved, kKeptText},
  };
  for (const Case& c : cases) {
    mac_.WriteResetTool(c.reset_tool);
    mac_.SetAnswers({kMenuUninstall, ConfirmUninstall(c.toggles), kDone});
    const ToolRun run = mac_.RunUninstaller();
    claims::World world;
    world.at_start = "nothing";
    world.reset_status = {{"Accessibility", c.status},
                          {"ListenEvent", c.status}};
    ExpectClaims(mac_, run, world, c.reset_tool);
    EXPECT_EQ(run.LastAlertTitle(), c.title) << c.reset_tool;
    EXPECT_EQ(EventAt(run.Of("alert"), -1)["text"], c.text) << c.reset_tool;
    EXPECT_TRUE(run.Of("trash").empty());
  }
  EXPECT_FALSE(mac_.Exists(kBin));
  ExpectBystandersUntouched();
}

TEST_F(UninstallTest, AppThatWillNotQuitIsNeitherResetNorMoved) {
  mac_.CompressClock();  // Its 10 s wait, in a twentieth of the time.
  const pid_t app = mac_.StartApp(AppPath, "ignore");
  mac_.SetAnswers({kMenuUninstall, ConfirmUninstall(0), kDone});
  const ToolRun run = mac_.RunUninstaller();
  claims::World world;
  world.initial = app;
  ExpectClaims(mac_, run, world);
  EXPECT_EQ(run.AlertTitles(),
            (std::vector<std::string>{"Tesvar maintenance", "Uninstall Tesvar?",
                                      "Quit Tesvar first"}));
  EXPECT_TRUE(run.Of("trash").empty());
  EXPECT_TRUE(mac_.ResetToolCalls().empty());
  EXPECT_TRUE(SimMac::IsAlive(app));
  ExpectAppInPlace();
}

TEST_F(UninstallTest, DecliningGuardLeavesEverythingInPlace) {
  std::filesystem::remove_all(mac_.Host(AppPath));
  mac_.InstallTesvar("/Users/tester/Tesvar.app");
  mac_.Link(mac_.Host("/Users/tester/Tesvar.app"), AppPath);
  mac_.SetAnswers({kMenuUninstall, ConfirmUninstall(0), kDone});
  const ToolRun run = mac_.RunUninstaller();
  claims::World world;
  world.at_start = "a link";
  ExpectClaims(mac_, run, world);
  EXPECT_EQ(run.LastAlertTitle(), "Installation could not be verified");
  EXPECT_TRUE(run.Of("trash").empty());
  EXPECT_TRUE(mac_.ResetToolCalls().empty());
  EXPECT_TRUE(mac_.Exists(AppPath));
  EXPECT_TRUE(mac_.Exists("/Users/tester/Tesvar.app/Contents/Info.plist"));
}

TEST_F(UninstallTest, GenuineAppWhoseInfoPlistIsALinkWithinItIsRemoved) {
  // Its Contents/Info.plist an absolute link to Contents/Resources in the
  // same bundle: in the Bin the link leads nowhere, and the result must not
  // hang on reading the app there.
  const std::string plist = std::string(AppPath) + "/Contents/Info.plist";
  const std::string real =
      std::string(AppPath) + "/Contents/Resources/Info.plist";
  mac_.WriteFile(real, mac_.ReadFile(plist));
  std::filesystem::remove(mac_.Host(plist));
  mac_.Link(mac_.Host(real), plist);
  mac_.SetAnswers({kMenuUninstall, ConfirmUninstall(0), kDone});
  const ToolRun run = mac_.RunUninstaller();
  ExpectClaims(mac_, run);
  EXPECT_EQ(run.LastAlertTitle(), kRemoved);
  EXPECT_EQ(EventAt(run.Of("alert"), -1)["text"], kResetText);
  ExpectAppInBinAs("Tesvar.app");
}

TEST_F(UninstallTest, GenuineAppIsRemovedWhenTheHomeIsReachedThroughALink) {
  // The move names the Bin by the home as the user's record spells it; the
  // folder held open says where it is with every link resolved. On a Mac,
  // root's home is /var/root, and /var a link to /private/var; a home moved
  // elsewhere and linked back is the other kind.
  struct Case {
    const char* name;
    const char* home;
    const char* bin;
  } cases[] = {
      {"through /var", "/var/tester", "/private/var/tester/.Trash"},
      {"a linked home", "/Users/linked", "/Users/tester/.Trash"},
  };
  for (const Case& c : cases) {
    SimMac mac;  // Each case moves Tesvar to the Bin.
    Prepare(mac);
    mac.MakeDirectory("/private/var/tester");
    mac.Link(mac.Host("/Users/tester"), "/Users/linked");
    mac.SetAnswers({kMenuUninstall, ConfirmUninstall(0), kDone});
    const ToolRun run = mac.Run(ExecutableOf(UninstallerBundle()), {},
                                {std::string("HOME=") + c.home});
    claims::ExpectClaimsHold(claims::Observe(mac, run, {}, c.bin), c.name);
    EXPECT_EQ(run.LastAlertTitle(), kRemoved) << c.name;
    EXPECT_FALSE(mac.Exists(AppPath)) << c.name;
    EXPECT_EQ(mac.ReadFile(std::string(c.bin) +
                           "/Tesvar.app/Contents/Resources/Converter.dat"),
              "converter data")
        << c.name;
  }
}

TEST_F(UninstallTest, TesvarStartedAgainAfterItQuitIsNeitherResetNorMoved) {
  // A launch agent or a login item starts Tesvar again once it has quit:
  // here the app itself, as it exits, or the reset tool, between the resets
  // and the move. The new instance is asked nothing; the job stops there.
  // Before the resets, the dialog says that Tesvar may run unasked and that
  // nothing was removed or reset (it did finish closing); after them, that
  // they ran and that the app was not moved.
  struct Case {
    const char* name;
    const char* mode;
    bool started_by_the_reset;
    std::size_t resets;
    const char* text;
  } cases[] = {
      {"as it quits", "respawn", false, 0,
       "Tesvar may be running, and this helper did not ask it to quit: it "
       "was started again after the quit, or the helper could not tell what "
       "runs or where from. Save any text in its Converter, quit Tesvar, then "
       "run this helper again. Nothing was removed or reset. No force quit "
       "was performed."},
      {"during the resets", "quit", true, 2,
       "Tesvar was started while this helper reset its keyboard permissions, "
       "or the helper could not rule that out, so /Applications/Tesvar.app "
       "was not moved to the Bin. Tesvar's Accessibility and Input "
       "Monitoring approvals were reset: if you keep Tesvar, approve it "
       "again in System Settings. Save any text in its Converter, quit "
       "Tesvar, then run this helper again. No force quit was performed."},
  };
  for (const Case& c : cases) {
    SimMac mac;  // Each case leaves a Tesvar running.
    Prepare(mac);
    const std::string program =
        mac.Host(std::string(AppPath) + "/Contents/MacOS/Tesvar");
    const std::string check_ins =
        mac.Host("/private/var/run/running-applications/");
    mac.WriteResetTool(c.started_by_the_reset
                           ? "[ \"$2\" = ListenEvent ] || exit 0\n'" + program +
                                 "' &\nwhile [ ! -e '" + check_ins +
                                 "'$! ]; do sleep 0.01; done\nexit 0"
                           : "exit 0");
    const pid_t app = mac.StartApp(AppPath, c.mode);
    mac.SetAnswers({kMenuUninstall, ConfirmUninstall(0), kDone});
    const ToolRun run = mac.RunUninstaller();
    claims::World world;
    world.initial = app;
    world.tesvar_unseen = true;  // Started by the app or the reset tool.
    ExpectClaims(mac, run, world, c.name);
    EXPECT_EQ(run.LastAlertTitle(), "Quit Tesvar first") << c.name;
    EXPECT_EQ(EventAt(run.Of("alert"), -1)["text"], c.text) << c.name;
    ASSERT_EQ(run.Of("app-terminate").size(), 1u) << c.name;
    EXPECT_EQ(EventAt(run.Of("app-terminate"), 0)["pid"], app) << c.name;
    EXPECT_TRUE(SimMac::Ends(app)) << c.name;
    EXPECT_EQ(mac.ResetToolCalls().size(), c.resets) << c.name;
    EXPECT_TRUE(run.Of("trash").empty()) << c.name;
    EXPECT_TRUE(mac.Exists(std::string(AppPath) + "/Contents/Info.plist"))
        << c.name;
  }
}

TEST_F(UninstallTest, LookAfterTheResetsThatCannotTellWhatRunsMovesNothing) {
  // The reset tool puts a file where the running applications are listed:
  // after the resets, whether Tesvar runs cannot be told. The dialog says
  // that the resets ran and that the app was not moved.
  const std::string check_ins =
      mac_.Host("/private/var/run/running-applications");
  mac_.MakeDirectory("/private/var/run/running-applications");
  mac_.WriteResetTool("[ \"$2\" = ListenEvent ] || exit 0\nmv '" + check_ins +
                      "' '" + check_ins + ".aside'\n: > '" + check_ins +
                      "'\nexit 0");
  mac_.SetAnswers({kMenuUninstall, ConfirmUninstall(0), kDone});
  const ToolRun run = mac_.RunUninstaller();
  claims::World world;
  world.tesvar_unseen = true;  // What runs cannot be read.
  ExpectClaims(mac_, run, world);
  EXPECT_EQ(run.LastAlertTitle(), "Quit Tesvar first");
  EXPECT_TRUE(
      EventAt(run.Of("alert"), -1)["text"].get<std::string>().starts_with(
          "Tesvar was started while this helper reset its keyboard "
          "permissions, or the helper could not rule that out, so "
          "/Applications/Tesvar.app was not moved to the Bin. Tesvar's "
          "Accessibility and Input Monitoring approvals were reset:"));
  EXPECT_EQ(mac_.ResetToolCalls().size(), 2u);
  EXPECT_TRUE(run.Of("trash").empty());
  ExpectAppInPlace();
}

TEST_F(UninstallTest, TesvarWhoseBundleCannotBePlacedIsNeitherResetNorMoved) {
  // Started through /Apps, a link to /Applications, removed since: where it
  // runs from cannot be told. It is not asked to quit, as it is not known to
  // be ours, and nothing is reset or moved while it runs.
  mac_.Link(mac_.Host("/Applications"), "/Apps");
  const pid_t app = mac_.StartApp("/Apps/Tesvar.app");
  std::filesystem::remove(mac_.Host("/Apps"));
  mac_.SetAnswers({kMenuUninstall, ConfirmUninstall(0), kDone});
  const ToolRun run = mac_.RunUninstaller();
  claims::World world;
  world.initial = app;
  ExpectClaims(mac_, run, world);
  EXPECT_EQ(run.LastAlertTitle(), "Quit Tesvar first");
  EXPECT_TRUE(run.Of("app-terminate").empty());
  EXPECT_TRUE(mac_.ResetToolCalls().empty());
  EXPECT_TRUE(run.Of("trash").empty());
  EXPECT_TRUE(SimMac::IsAlive(app));
  ExpectAppInPlace();
}

TEST_F(UninstallTest, HeldFolderIsClosedWhileTheResultIsUp) {
  // Emptying the Bin while "Tesvar removed" is up must not find the item in
  // use: no descriptor of the tool's leads into the Bin by then. The last
  // answer is given only once that is seen, or has not been for a while.
  ASSERT_EQ(mkfifo(mac_.AnswersPath().c_str(), 0600), 0);
  const std::string bin = mac_.Host(kBin);
  auto descriptors_in_bin = [&bin] {
    for (pid_t pid : testing_sim::LiveDescendants()) {
      std::error_code error;
      const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
      for (const auto& fd : std::filesystem::directory_iterator(fds, error)) {
        const std::string target =
            std::filesystem::read_symlink(fd.path(), error).string();
        if (!error && target.starts_with(bin + "/")) return true;
      }
    }
    return false;
  };
  bool closed = false;
  std::thread user([&] {
    const int fd = open(mac_.AnswersPath().c_str(), O_WRONLY);
    auto say = [fd](const std::string& line) {
      const std::string text = line + "\n";
      (void)!write(fd, text.data(), text.size());
    };
    say(kMenuUninstall);
    say(ConfirmUninstall(0));
    testing_sim::WaitUntil([this] {
      return mac_.ReadFile("/events").find("\"trash\"") != std::string::npos;
    });
    closed = testing_sim::WaitUntil([&] { return !descriptors_in_bin(); }, 3);
    say(kDone);
    close(fd);
  });
  const ToolRun run = mac_.RunUninstaller();
  user.join();
  ExpectClaims(mac_, run);
  EXPECT_EQ(run.LastAlertTitle(), kRemoved);
  EXPECT_TRUE(closed);
  ExpectAppInBinAs("Tesvar.app");
}

TEST_F(UninstallTest, InstallPathThatCannotBeLookedAtIsNotTakenForNothing) {
  // /Applications unreadable: whether Tesvar is there cannot be told. The
  // check refuses, and Tesvar, running, is neither asked to quit, reset nor
  // moved.
  const std::string tool = mac_.CopyForOrdinaryUser(UninstallerBundle());
  if (!mac_.OrdinaryUserReaches(tool))
    GTEST_SKIP() << "run as root, and nobody cannot reach the simulated Mac "
                 << mac_.root() << " (TMPDIR in a folder only root enters)";
  const pid_t app = mac_.StartApp(AppPath);
  ASSERT_EQ(chmod(mac_.Host("/Applications").c_str(), 0600), 0);
  mac_.SetAnswers({kMenuUninstall, ConfirmUninstall(0), kDone});
  const ToolRun run = mac_.RunAsOrdinaryUser(tool);
  chmod(mac_.Host("/Applications").c_str(), 0755);
  claims::World world;
  world.initial = app;
  world.at_start = "an install path that cannot be looked at";
  ExpectClaims(mac_, run, world);
  EXPECT_EQ(run.LastAlertTitle(), "Installation could not be verified");
  EXPECT_TRUE(run.Of("app-terminate").empty());
  EXPECT_TRUE(run.Of("launch").empty());
  EXPECT_TRUE(run.Of("trash").empty());
  EXPECT_TRUE(SimMac::IsAlive(app));
  ExpectAppInPlace();
}

// The uninstaller run with the fault switch's |faults|, traced.
ToolRun RunWithFaults(const SimMac& mac, const std::string& faults) {
  return mac.Run(ExecutableOf(UninstallerBundle()), {},
                 {"TESVAR_SIM_FAULTS=trace," + faults});
}

TEST_F(UninstallTest, NoRemovalIsReportedThatCannotBeTold) {
  // Another item is put in Tesvar's place at the move, or just after the
  // test took hold of it, and what reached the Bin is that item. When the
  // folder that passed cannot then say where it is, the move cannot be
  // confirmed; when it can, it says that another item went.
  const std::string unconfirmed_text =
      "macOS reported that it moved /Applications/Tesvar.app to the Bin, but "
      "this helper could not confirm that what it moved is the Tesvar it "
      "checked. Look for Tesvar in the Bin; if it is not there, it was moved "
      "or replaced while this helper ran and is still on this Mac. Tesvar's "
      "Accessibility and Input Monitoring approvals were reset: if you keep "
      "Tesvar, approve it again in System Settings. Fonts, documents and "
      "account data were kept.";
  const std::string other_text =
      "The item that macOS moved from /Applications/Tesvar.app to the Bin is "
      "not the Tesvar this helper checked: Tesvar was moved or replaced just "
      "before the move. Look in the Bin for what was moved, and drag it back "
      "if you need it. Tesvar's Accessibility and Input Monitoring approvals "
      "were reset: if you keep Tesvar, approve it again in System Settings. "
      "If Tesvar is still on this Mac, put it back at "
      "/Applications/Tesvar.app and run this helper again. Your account "
      "settings, fonts and documents have not been deleted.";
  struct Case {
    const char* faults;
    const char* title;
    const std::string& text;
  } cases[] = {
      {"TrashItemAtURL@1:change=other-app,PathOfFolder@3:fail",
       "Removal could not be confirmed", unconfirmed_text},
      {"TrashItemAtURL@1:change=link,PathOfFolder@3:fail",
       "Removal could not be confirmed", unconfirmed_text},
      {"IdentifierInFolder@2:change=other-app,PathOfFolder@3+:fail",
       "Removal could not be confirmed", unconfirmed_text},
      {"TrashItemAtURL@1:change=other-app", kNotRemoved, other_text},
      {"TrashItemAtURL@1:change=link", kNotRemoved, other_text},
  };
  for (const Case& c : cases) {
    SimMac mac;  // Each case moves an item to the Bin.
    Prepare(mac);
    mac.SetAnswers({kMenuUninstall, ConfirmUninstall(0), kDone});
    const ToolRun run = RunWithFaults(mac, c.faults);
    ExpectClaims(mac, run, {}, c.faults);
    EXPECT_EQ(run.LastAlertTitle(), c.title) << c.faults;
    EXPECT_EQ(EventAt(run.Of("alert"), -1)["text"], c.text) << c.faults;
    EXPECT_EQ(EventAt(run.Of("trash"), 0)["moved"], true) << c.faults;
    EXPECT_EQ(claims::WhatIs(mac.Host("/Aside/Tesvar-1.app")), "genuine")
        << c.faults;
    EXPECT_EQ(mac.ResetToolCalls().size(), 2u) << c.faults;
  }
}

TEST_F(UninstallTest, AppThatNoLongerPassesIsNeitherOfferedToTheBinNorShown) {
  // Tesvar is replaced, or taken away, during the resets (or, unticked,
  // before the move): no move is tried, and the dialog says what was done
  // and that nothing was moved; it offers nothing at the install path to
  // move or to show. Unticked, with an app there, the check's refusal
  // stands, since nothing was reset.
  const std::string nothing_moved =
      "Nothing was moved to the Bin: when this helper came to move it, "
      "/Applications/Tesvar.app could not be confirmed as the expected "
      "Tesvar installation. Tesvar may have been moved or replaced while the "
      "helper ran. ";
  const std::string put_back =
      " If Tesvar is still on this Mac, put it back at "
      "/Applications/Tesvar.app and run this helper again. Your account "
      "settings, fonts and documents have not been deleted.";
  const std::string reset =
      "Tesvar's Accessibility and Input Monitoring approvals were reset: if "
      "you keep Tesvar, approve it again in System Settings.";
  const std::string kept =
      "Keyboard permissions were left unchanged as selected.";
  struct Case {
    int toggles;
    const char* change;
    std::size_t resets;
    std::string title;
    std::string text;
  } cases[] = {
      {0, "other-app", 2, kNotRemoved, nothing_moved + reset + put_back},
      {0, "app-removed", 2, kNotRemoved, nothing_moved + reset + put_back},
      {0, "link", 2, kNotRemoved, nothing_moved + reset + put_back},
      {1, "app-removed", 0, kNotRemoved, nothing_moved + kept + put_back},
      {1, "other-app", 0, "Installation could not be verified",
       std::string("The app at /Applications/Tesvar.app is not the expected "
                   "Tesvar installation. Nothing was removed or reset. "
                   "Contact ") +
           TESVAR_SUPPORT_EMAIL + "."},
  };
  for (const Case& c : cases) {
    SimMac mac;  // Each case puts Tesvar aside.
    Prepare(mac);
    mac.SetAnswers({kMenuUninstall, ConfirmUninstall(c.toggles),
                    kShowApplications, kDone});
    const std::string faults =
        std::string("ExistenceAtPath@2:change=") + c.change;
    const ToolRun run = RunWithFaults(mac, faults);
    ExpectClaims(mac, run, {}, faults);
    EXPECT_EQ(run.LastAlertTitle(), c.title) << faults;
    const Json last = EventAt(run.Of("alert"), -1);
    EXPECT_EQ(last["text"], c.text) << faults;
    EXPECT_EQ(last["buttons"], std::vector<std::string>{"Done"}) << faults;
    EXPECT_TRUE(run.Of("trash").empty()) << faults;
    EXPECT_TRUE(run.Of("reveal").empty()) << faults;
    EXPECT_EQ(mac.ResetToolCalls().size(), c.resets) << faults;
    EXPECT_EQ(claims::WhatIs(mac.Host("/Aside/Tesvar-1.app")), "genuine")
        << faults;
  }
}

TEST_F(UninstallTest, ShowApplicationsShowsNothingThatNoLongerPasses) {
  // The move fails, and another app is put at the install path while the
  // failure dialog is up: "Show Applications" asks the item there, which no
  // longer passes, and shows nothing.
  mac_.WriteFile(kBin, "not a folder");
  mac_.SetAnswers(
      {kMenuUninstall, ConfirmUninstall(1), kShowApplications, kDone});
  // Its third folder opened: the check's, the move's, then the press's.
  const ToolRun run = RunWithFaults(mac_, "OpenFolder@3:change=other-app");
  ExpectClaims(mac_, run);
  EXPECT_EQ(run.LastAlertTitle(), kNotRemoved);
  EXPECT_EQ(EventAt(run.Of("alert"), -1)["result"], 1000);
  EXPECT_TRUE(run.Of("reveal").empty());
}

}  // namespace
