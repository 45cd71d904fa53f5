// The built bundles started as a user or a script would start them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "answers.h"
#include "sim_mac.h"

extern char** environ;

namespace {

using testing_sim::EventAt;
using testing_sim::ExecutableOf;
using testing_sim::InfoPlist;
using testing_sim::Json;
using testing_sim::kCancel;
using testing_sim::kMenuRepair;
using testing_sim::kMenuUninstall;
using testing_sim::RepairBundle;
using testing_sim::SimMac;
using testing_sim::ToolRun;
using testing_sim::UninstallerBundle;
namespace fs = std::filesystem;

const char kMenu[] = "Tesvar maintenance";
const char kRepairConfirmation[] = "Repair Tesvar keyboard access?";
const char kUninstallConfirmation[] = "Uninstall Tesvar?";

// A copy of the tool's executable at |path|, made executable.
void CopyTool(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  fs::copy_file(ExecutableOf(RepairBundle()), path,
                fs::copy_options::overwrite_existing);
}

// A simulated Mac with nothing installed.
class EntryTest : public ::testing::Test {
 protected:
  SimMac mac_;
};

TEST_F(EntryTest, PlanIsTheSameOneLineReportFromEveryBuildAndTouchesNothing) {
  const std::string loose = mac_.root() + "/loose-tool";
  CopyTool(loose);
  const std::vector<std::vector<std::string>> arg_lists = {
      {"--plan"}, {"-x", "--plan"}, {"--plan", "--plan"}, {"a", "--plan", "b"}};
  for (bool installed : {false, true}) {
    if (installed) mac_.InstallTesvar();
    for (const std::string& tool : {ExecutableOf(RepairBundle()),
                                    ExecutableOf(UninstallerBundle()), loose}) {
      for (const auto& args : arg_lists) {
        mac_.SetAnswers({kCancel});
        const ToolRun run = mac_.Run(tool, args);
        EXPECT_EQ(run.status, 0);
        ASSERT_FALSE(run.out.empty()) << tool;
        EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
        EXPECT_EQ(Json::parse(run.out), testing_sim::ExpectedPlan());
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(run.events.empty()) << tool;  // No dialog, no activation.
        EXPECT_FALSE(mac_.Exists("/events"));
      }
    }
  }
}

TEST_F(EntryTest, PlanIntoAPipeWhoseReaderHasGoneStillEndsWithZero) {
  int pipe_ends[2];
  ASSERT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
  close(pipe_ends[0]);  // The script has closed its end.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // As a shell starts it, with SIGPIPE at its default, whatever this test
  // process has done with it.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &signals);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  const std::string tool = ExecutableOf(RepairBundle());
  char* argv[] = {const_cast<char*>(tool.c_str()), const_cast<char*>("--plan"),
                  nullptr};
  pid_t pid;
  const int failed =
      posix_spawn(&pid, tool.c_str(), &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(pipe_ends[1]);
  ASSERT_EQ(failed, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(EntryTest, ArgumentsThatAreNotExactlyPlanAreIgnored) {
  const std::string huge(100000, 'p');
  for (const std::string& arg :
       std::vector<std::string>{"--plan=1", "--Plan", "-plan", "--planx", "",
                                "--help", "\xff\xfe--plan", huge}) {
    const ToolRun run = mac_.Run(ExecutableOf(RepairBundle()), {arg});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "") << arg.substr(0, 20);
    EXPECT_EQ(run.Kinds(), (std::vector<std::string>{"activate", "alert"}))
        << arg.substr(0, 20);
    EXPECT_EQ(run.AlertTitles(), std::vector<std::string>{kRepairConfirmation});
  }
}

TEST_F(EntryTest, OwnIdentifierChoosesTheVariant) {
  struct Case {
    const char* name;
    std::string info_plist;  // Empty: none.
    const char* first_dialog;
  } cases[] = {
      {"uninstaller", InfoPlist("com.dorvane.tesvar.uninstaller"), kMenu},
      {"any uninstaller", InfoPlist("x.uninstaller"), kMenu},
      {"repair", InfoPlist("com.dorvane.tesvar.permissionrepair"),
       kRepairConfirmation},
      {"suffix in other case", InfoPlist("com.dorvane.tesvar.Uninstaller"),
       kRepairConfirmation},
      {"not at the end", InfoPlist("com.dorvane.tesvar.uninstaller.beta"),
       kRepairConfirmation},
      {"no identifier", "<plist version=\"1.0\"><dict/></plist>",
       kRepairConfirmation},
      {"junk Info.plist", "bplist00junk", kRepairConfirmation},
      {"no Info.plist", "", kRepairConfirmation},
  };
  for (const Case& c : cases) {
    const std::string bundle = mac_.root() + "/Bundles/" + c.name + ".app";
    CopyTool(bundle + "/Contents/MacOS/tool");
    if (!c.info_plist.empty())
      mac_.WriteFile(
          "/Bundles/" + std::string(c.name) + ".app/Contents/Info.plist",
          c.info_plist);
    const ToolRun run = mac_.Run(bundle + "/Contents/MacOS/tool");
    EXPECT_EQ(run.AlertTitles(), std::vector<std::string>{c.first_dialog})
        << c.name;
  }

  // Outside any bundle, and one folder too deep inside one: the repair path.
  mac_.WriteFile("/Bundles/deep.app/Contents/Info.plist",
                 InfoPlist("com.dorvane.tesvar.uninstaller"));
  for (const std::string& path :
       {mac_.root() + "/tool",
        mac_.root() + "/Bundles/deep.app/Contents/MacOS/nested/tool"}) {
    CopyTool(path);
    EXPECT_EQ(mac_.Run(path).AlertTitles(),
              std::vector<std::string>{kRepairConfirmation})
        << path;
  }

  // A link to the uninstaller's executable: its real place decides.
  fs::create_symlink(ExecutableOf(UninstallerBundle()), mac_.root() + "/link");
  EXPECT_EQ(mac_.Run(mac_.root() + "/link").AlertTitles(),
            std::vector<std::string>{kMenu});
}

TEST_F(EntryTest, MenuRunsTheChosenJobOnceOrNothing) {
  struct Case {
    std::string answer;
    std::vector<std::string> dialogs;
  } cases[] = {
      {kCancel, {kMenu}},
      {R"({"result": -1000})", {kMenu}},
      {"{garbage", {kMenu}},
      {kMenuRepair, {kMenu, kRepairConfirmation}},
      {kMenuUninstall, {kMenu, kUninstallConfirmation}},
  };
  for (const Case& c : cases) {
    // The job's confirmation is cancelled; the menu must not come back.
    mac_.SetAnswers({c.answer, kCancel, kCancel});
    const ToolRun run = mac_.RunUninstaller();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.AlertTitles(), c.dialogs) << c.answer;
    EXPECT_EQ(EventAt(run.events, 0)["event"], "activate");
    const Json menu = EventAt(run.Of("alert"), 0);
    EXPECT_EQ(menu["buttons"],
              (std::vector<std::string>{"Cancel", "Repair keyboard permissions",
                                        "Uninstall Tesvar"}));
    EXPECT_EQ(menu["text"],
              "Choose permission repair if Tesvar remains installed but "
              "keyboard access is stuck. Choose uninstall to remove the "
              "installed app.");
  }
}

TEST_F(EntryTest, DialogsWithoutAnswersOrTerminalCloseAtOnce) {
  mac_.SetAnswers({});
  const ToolRun run = mac_.RunUninstaller();
  ASSERT_EQ(run.Of("alert").size(), 1u);
  EXPECT_EQ(run.Of("alert")[0]["result"], -1001);
  EXPECT_EQ(run.Of("alert")[0]["error"], "no answer is left for this dialog");

  // An answers file that cannot be read refuses every dialog the same way.
  fs::remove(mac_.AnswersPath());
  fs::create_directory(mac_.AnswersPath());
  const ToolRun unreadable = mac_.RunUninstaller();
  ASSERT_EQ(unreadable.Of("alert").size(), 1u);
  EXPECT_EQ(unreadable.Of("alert")[0]["result"], -1001);
  EXPECT_EQ(unreadable.Of("alert")[0]["error"],
            "the answers file cannot be read");
  EXPECT_EQ(unreadable.status, 0);
}

}  // namespace
