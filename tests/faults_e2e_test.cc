// Faults injected around the jobs: nothing may be lost, and nothing may hang
// past its bounds.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "answers.h"
#include "guards/quit_installed_app.h"
#include "platform/running_application.h"
#include "platform/sim/faults.h"
#include "sim_mac.h"

namespace {

namespace fs = std::filesystem;
using testing_sim::ConfirmUninstall;
using testing_sim::EventAt;
using testing_sim::ExecutableOf;
using testing_sim::kBin;
using testing_sim::kConfirmRepair;
using testing_sim::kDone;
using testing_sim::kMenuUninstall;
using testing_sim::kOpenAccessibility;
using testing_sim::SimMac;
using testing_sim::ToolRun;

using testing_sim::WaitUntil;

constexpr const char* kApp = AppPath;

// Runs |tool| from a shell that first sets the resource limit |limit|, as a
// user's own shell or a launcher would.
ToolRun RunLimited(const SimMac& mac, const std::string& limit,
                   const std::string& tool) {
  return mac.Run("/bin/sh", {"-c", limit + " && exec \"$0\"", tool});
}

// Waits up to 10 s for the file at |mac_path| to hold |text|.
bool AwaitText(const SimMac& mac, const std::string& mac_path,
               const std::string& text) {
  return WaitUntil(
      [&] { return mac.ReadFile(mac_path).find(text) != std::string::npos; });
}

TEST(Faults, BinOnAnotherFileSystemFailsCleanly) {
  struct stat shm, tmp;
  SimMac mac;
  if (stat("/dev/shm", &shm) != 0 || stat(mac.root().c_str(), &tmp) != 0 ||
      shm.st_dev == tmp.st_dev) {
    GTEST_SKIP() << "no second file system at /dev/shm";
  }
  const std::string elsewhere =
      "/dev/shm/tesvar-bin-" + fs::path(mac.root()).filename().string();
  fs::create_directories(elsewhere);
  mac.Link(elsewhere, kBin);
  mac.InstallTesvar();
  mac.WriteFile(std::string(kApp) + "/Contents/Resources/Converter.dat",
                "data");
  mac.WriteResetTool("exit 0");
  mac.SetAnswers({kMenuUninstall, kMenuUninstall, kDone});
  const ToolRun run = mac.RunUninstaller();
  EXPECT_EQ(run.LastAlertTitle(), "Tesvar was not removed");
  EXPECT_EQ(
      mac.ReadFile(std::string(kApp) + "/Contents/Resources/Converter.dat"),
      "data");
  EXPECT_TRUE(fs::is_empty(elsewhere));
  fs::remove_all(elsewhere);
}

TEST(Faults, GrandchildOfTheResetToolHoldsNothingUp) {
  SimMac mac;
  mac.InstallTesvar();
  // Each run leaves a background process behind and exits at once.
  mac.WriteResetTool("sleep 3 & exit 0");
  mac.SetAnswers({kConfirmRepair, kDone});
  const ToolRun run = mac.RunRepair();
  EXPECT_EQ(run.LastAlertTitle(), "Old Tesvar approvals were reset");
  EXPECT_LT(run.seconds, 1.5);
}

TEST(Faults, LauncherThatIgnoresSignalsChangesNothingForTheChildren) {
  SimMac mac;
  mac.InstallTesvar();
  // The reset tool confirms only when it starts with none of the standard
  // signals ignored or blocked, so that its one termination request would
  // reach it. (The C library keeps two internal real-time signals of its own
  // ignored; they are above 31 and not looked at.)
  // Signal n is bit n - 1 of each mask: 1 to 31 are the low 31 bits.
  mac.WriteResetTool(
      "exec awk '/^Sig(Ign|Blk):/ { low = substr($2, 9); "
      "if (substr(low, 2) != \"0000000\" || substr(low, 1, 1) !~ /[08]/) "
      "bad = 1 } END { exit bad }' /proc/self/status");
  mac.SetAnswers({kConfirmRepair, kDone});
  // The tool itself starts with SIGTERM and SIGCHLD ignored and SIGTERM
  // blocked. Ignoring SIGCHLD would let the kernel discard exit statuses.
  const ToolRun run = mac.Run(
      "/usr/bin/perl",
      {"-MPOSIX", "-e",
       "sigprocmask(SIG_BLOCK, POSIX::SigSet->new(SIGTERM)); "
       "$SIG{CHLD} = 'IGNORE'; $SIG{TERM} = 'IGNORE'; exec { $ARGV[0] } @ARGV",
       testing_sim::ExecutableOf(testing_sim::RepairBundle())});
  EXPECT_EQ(run.AlertTitles(),
            (std::vector<std::string>{"Repair Tesvar keyboard access?",
                                      "Old Tesvar approvals were reset"}));
  EXPECT_EQ(mac.ResetToolCalls().size(), 2u);
}

TEST(Faults, AppsExitingOnTheirOwnDuringTheQuitStepNeverFailIt) {
  SimMac mac;
  mac.InstallTesvar();
  mac.SetAnswers({kDone});
  mac.UseInThisProcess();
  // Instances that exit by themselves a few milliseconds apart race the list,
  // the request and the wait.
  for (int round = 0; round < 10; ++round) {
    for (int i = 0; i < 3; ++i)
      mac.StartApp(kApp, "exit=0.00" + std::to_string(round % 10));
    EXPECT_TRUE(QuitInstalledApp()) << round;
  }
  for (const auto& event : mac.Events()) EXPECT_NE(event["event"], "alert");
}

}  // namespace

// ---- Limits and outside ends that must never end the tool ----------------

TEST(Faults, NoRoomForAThreadEndsNothing) {
  // 200 TiB, more than the address space holds, in the KiB ulimit takes.
  constexpr rlim_t kStackKiB = 200ull << 30;
  rlimit stack{};
  if (getrlimit(RLIMIT_STACK, &stack) != 0 ||
      (stack.rlim_max != RLIM_INFINITY && stack.rlim_max / 1024 < kStackKiB))
    GTEST_SKIP() << "the stack limit cannot be raised that far here";
  SimMac mac;
  mac.InstallTesvar();
  mac.WriteResetTool("exit 0");
  mac.SetAnswers({kConfirmRepair, kOpenAccessibility, kDone});
  // A stack limit that no thread's stack fits in: the opened app is left
  // running when the tool lets go of it, with no thread to spare.
  const ToolRun run = RunLimited(mac, "ulimit -s " + std::to_string(kStackKiB),
                                 ExecutableOf(testing_sim::RepairBundle()));
  EXPECT_EQ(run.AlertTitles(),
            (std::vector<std::string>{"Repair Tesvar keyboard access?",
                                      "Old Tesvar approvals were reset",
                                      "Old Tesvar approvals were reset"}));
  EXPECT_EQ(EventAt(run.Of("open-app"), 0)["started"], true);
}

TEST(Faults, EventLogWithoutAReaderNeverHoldsUpOrEndsTheTool) {
  {
    // A FIFO that nobody reads: opening it must not wait for a reader.
    SimMac mac;
    mac.InstallTesvar();
    mac.WriteResetTool("exit 0");
    mac.SetAnswers({kConfirmRepair, kDone});
    const std::string fifo = mac.root() + "/events.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const ToolRun run = mac.Run(ExecutableOf(testing_sim::RepairBundle()), {},
                                {"TESVAR_SIM_EVENTS=" + fifo}, 10);
    EXPECT_EQ(mac.ResetToolCalls().size(), 2u);
    EXPECT_LT(run.seconds, 5);
  }
  {
    // A reader that goes away while the first dialog is up: the next event
    // meets a pipe with no reader.
    SimMac mac;
    mac.InstallTesvar();
    mac.WriteResetTool("exit 0");
    const std::string fifo = mac.root() + "/events.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(mac.AnswersPath().c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::thread user([&mac, reader] {
      // The answers open for writing once the tool waits for its first one.
      int answers = -1;
      WaitUntil([&] {
        answers =
            open(mac.AnswersPath().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return answers >= 0;
      });
      close(reader);
      const std::string lines =
          std::string(kConfirmRepair) + "\n" + kDone + "\n";
      if (answers >= 0) {
        (void)!write(answers, lines.data(), lines.size());
        close(answers);
      }
    });
    mac.Run(ExecutableOf(testing_sim::RepairBundle()), {},
            {"TESVAR_SIM_EVENTS=" + fifo}, 10);
    user.join();
    EXPECT_EQ(mac.ResetToolCalls().size(), 2u);
  }
}

TEST(Faults, AnswersWithoutEndAreGivenUpAtTheLineLimit) {
  SimMac mac;
  const ToolRun run = mac.Run(ExecutableOf(testing_sim::UninstallerBundle()),
                              {}, {"TESVAR_SIM_ANSWERS=/dev/zero"}, 10);
  ASSERT_EQ(run.Of("alert").size(), 1u);
  EXPECT_EQ(EventAt(run.Of("alert"), 0)["result"], -1001);
  EXPECT_EQ(EventAt(run.Of("alert"), 0)["error"],
            "the answer line is too long");
  EXPECT_LT(run.seconds, 2);
}

// ---- Only the verified Tesvar is acted on -------------------------------

TEST(Faults, InstallPathReplacedWhileTheToolWaitsIsNotMoved) {
  struct Case {
    const char* name;
    int toggles;
    bool link_applications;  // Else another app takes Tesvar's place.
    const char* title;
    std::size_t resets;
  } cases[] = {
      {"another app, box ticked", 0, false, "Tesvar was not removed", 2},
      {"another app, box unticked", 1, false,
       "Installation could not be verified", 0},
      {"Applications made a link to a Tesvar elsewhere", 0, true,
       "Tesvar was not removed", 2},
  };
  for (const Case& c : cases) {
    SimMac mac;
    mac.InstallTesvar();
    mac.WriteResetTool("exit 0");
    // Staged beforehand, so that the swap takes two renames.
    const std::string staged = c.link_applications
                                   ? "/Volumes/Elsewhere/Tesvar.app"
                                   : "/Applications/Staged.app";
    mac.InstallTesvar(staged, c.link_applications ? "com.dorvane.tesvar"
                                                  : "com.example.other");
    mac.UseInThisProcess();  // The stand-in learns where "swapped" goes.
    const pid_t app = mac.StartApp(kApp, "hold=swapped");
    mac.SetAnswers({kMenuUninstall, ConfirmUninstall(c.toggles), kDone});
    // Once Tesvar has been asked to quit, and before it does, the install
    // path changes hands.
    std::thread swap([&mac, &c, &staged] {
      if (!AwaitText(mac, "/app.log", "term")) return;
      if (c.link_applications) {
        fs::rename(mac.Host("/Applications"), mac.Host("/Volumes/Old"));
        fs::create_symlink(mac.Host("/Volumes/Elsewhere"),
                           mac.Host("/Applications"));
      } else {
        fs::rename(mac.Host(kApp), mac.Host("/Users/tester/Genuine.app"));
        fs::rename(mac.Host(staged), mac.Host(kApp));
      }
      mac.WriteFile("/swapped", "");
    });
    const ToolRun run = mac.RunUninstaller();
    swap.join();
    EXPECT_EQ(run.LastAlertTitle(), c.title) << c.name;
    EXPECT_TRUE(SimMac::Ends(app)) << c.name;
    EXPECT_EQ(mac.ResetToolCalls().size(), c.resets) << c.name;
    EXPECT_TRUE(run.Of("trash").empty()) << c.name;
    EXPECT_FALSE(mac.Exists(kBin)) << c.name;
    // What took Tesvar's place stays where it is.
    const std::string in_place = c.link_applications ? staged : kApp;
    EXPECT_TRUE(mac.Exists(in_place + "/Contents/Info.plist")) << c.name;
  }
}

namespace {

// The decoy of DecoyExchangedInAtTheMoveIsNeverReportedAsRemoved, installed
// at |decoy_at|.
void ExchangeDecoyAtTheMove(const std::string& decoy_at) {
  using Clock = std::chrono::steady_clock;
  const auto give_up = Clock::now() + std::chrono::seconds(60);
  int runs = 0, decoys_binned = 0;
  while ((decoys_binned < 3 || runs < 10) && Clock::now() < give_up) {
    SimMac mac;
    mac.InstallTesvar();
    mac.InstallTesvar(decoy_at, "com.example.decoy");
    // The second reset gives the swapper a moment to get going.
    mac.WriteResetTool("[ \"$2\" = ListenEvent ] && sleep 0.02; exit 0");
    mac.SetAnswers({kMenuUninstall, ConfirmUninstall(0), kDone});
    std::atomic<bool> done{false};
    std::thread swapper([&mac, &done, &decoy_at] {
      while (!done && mac.ResetToolCalls().size() < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const std::string app = mac.Host(kApp);
      const std::string decoy = mac.Host(decoy_at);
      const auto until = Clock::now() + std::chrono::milliseconds(500);
      // Ends once either is gone: the move has been made.
      while (!done && Clock::now() < until &&
             renameat2(AT_FDCWD, app.c_str(), AT_FDCWD, decoy.c_str(),
                       RENAME_EXCHANGE) == 0) {
      }
    });
    const ToolRun run = mac.RunUninstaller();
    done = true;
    swapper.join();
    ++runs;
    const std::string binned =
        mac.ReadFile(std::string(kBin) + "/Tesvar.app/Contents/Info.plist");
    const std::string title = run.LastAlertTitle();
    if (binned.find("com.example.decoy") != std::string::npos) {
      ++decoys_binned;
      EXPECT_EQ(title, "Tesvar was not removed")
          << decoy_at << ", run " << runs;
    }
    if (title == "Tesvar removed") {
      EXPECT_NE(binned.find("com.dorvane.tesvar"), std::string::npos)
          << decoy_at << ", run " << runs;
    }
  }
  EXPECT_GE(decoys_binned, 3) << decoy_at << ": in " << runs << " runs";
}

}  // namespace

TEST(Faults, DecoyExchangedInAtTheMoveIsNeverReportedAsRemoved) {
  // Right after the resets, while the tool tests the item at the install
  // path once more and moves it, a swapper exchanges it with a decoy in a
  // tight loop, for half a second. No test before the move can keep the
  // decoy from being moved now and then; the result must still never call
  // that a removal of Tesvar. Run until the decoy has reached the Bin a few
  // times, so that the case is seen, not only hoped for.
  //
  // The decoy beside Tesvar, or in a folder named as the Bin is, so that
  // Tesvar, exchanged away, lands in a place whose last names are those of
  // the place the move names.
  for (const char* decoy_at :
       {"/Applications/Decoy.app", "/Users/tester/Other/.Trash/Tesvar.app"}) {
    ExchangeDecoyAtTheMove(decoy_at);
  }
}

// ---- A file-size limit ------------------------------------------------------

namespace {

// A reset tool that logs its call like WriteResetTool's, after lifting the
// soft file-size limit it inherited from the tool: the limit is the tool's
// trial, not the log's.
void WriteUnlimitedResetTool(const SimMac& mac) {
  mac.WriteFile("/usr/bin/tccutil",
                "#!/bin/sh\nulimit -S -f unlimited\necho \"$@\" >> '" +
                    mac.root() + "/tccutil.calls'\nexit 0\n",
                0755);
}

// Whole lines of |log| as the kinds of their events, in order; what follows
// the last line feed is a line cut short and is left out.
std::vector<std::string> KindsOfWholeLines(const std::string& log) {
  std::vector<std::string> kinds;
  std::size_t start = 0;
  for (std::size_t end; (end = log.find('\n', start)) != std::string::npos;
       start = end + 1) {
    const testing_sim::Json event = testing_sim::Json::parse(
        log.substr(start, end - start), nullptr, /*allow_exceptions=*/false);
    kinds.push_back(event.is_object() ? event.value("event", "?") : "?");
  }
  return kinds;
}

}  // namespace

TEST(Faults, FileSizeLimitDropsEventsAndEndsNothing) {
  constexpr std::size_t kBlock = 512;  // The unit of the shell's ulimit -f.
  const auto uninstall = [](SimMac& mac, const std::string& limit,
                            const std::string& log) {
    mac.InstallTesvar();
    WriteUnlimitedResetTool(mac);
    const pid_t app = mac.StartApp(kApp);
    mac.SetAnswers({kMenuUninstall, ConfirmUninstall(0), kDone});
    mac.Run("/bin/sh",
            {"-c", limit + " && exec \"$0\"",
             ExecutableOf(testing_sim::UninstallerBundle())},
            {"TESVAR_SIM_EVENTS=" + mac.Host(log)});
    EXPECT_TRUE(SimMac::Ends(app)) << limit;
    EXPECT_EQ(mac.ResetToolCalls().size(), 2u) << limit;
    EXPECT_FALSE(mac.Exists(kApp)) << limit;
    EXPECT_TRUE(
        mac.Exists(std::string(kBin) + "/Tesvar.app/Contents/Info.plist"))
        << limit;
    return mac.ReadFile(log);
  };
  SimMac reference_mac;
  const std::string reference = uninstall(reference_mac, "true", "/events.all");
  const std::vector<std::string> all_kinds = KindsOfWholeLines(reference);
  ASSERT_FALSE(all_kinds.empty());
  ASSERT_EQ(all_kinds.back(), "alert");
  // Limits from none at all to one that the last events cross, so that the
  // log fills up before the first event, during the quit, the resets or the
  // move, or at the result dialog. A margin keeps every limit below the end
  // of the log, whose length varies with the stand-in's process id.
  for (std::size_t blocks = 0; blocks * kBlock + 16 < reference.size();
       ++blocks) {
    SimMac mac;
    const std::string log = uninstall(
        mac, "ulimit -S -f " + std::to_string(blocks), "/events.limited");
    // The write that crossed the limit filled the file up to it; nothing
    // came after that.
    EXPECT_EQ(log.size(), blocks * kBlock) << blocks;
    const std::vector<std::string> kinds = KindsOfWholeLines(log);
    ASSERT_LE(kinds.size(), all_kinds.size()) << blocks;
    EXPECT_TRUE(std::equal(kinds.begin(), kinds.end(), all_kinds.begin()))
        << blocks;
  }
}

TEST(Faults, PlanIntoAFileBeyondTheSizeLimitExitsZero) {
  SimMac mac;
  const std::string out = mac.root() + "/plan.json";
  // Run checks that the tool exits 0 and says nothing on standard error.
  const ToolRun run =
      mac.Run("/bin/sh", {"-c", "ulimit -f 0 && exec \"$0\" --plan > \"$1\"",
                          ExecutableOf(testing_sim::RepairBundle()), out});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(mac.ReadFile("/plan.json"), "");
}

// ---- Answers from a FIFO ----------------------------------------------------

namespace {

// Writes |text| to the answers FIFO |fd|. A tool that has gone makes the
// write fail rather than end the test: SIGPIPE is blocked in the writer's
// thread, and one raised there goes with the thread.
void WriteAnswer(int fd, const std::string& text) {
  (void)!write(fd, text.data(), text.size());
}

}  // namespace

TEST(Faults, AnswersFromAFifoWaitForTheWritersNextLine) {
  using Clock = std::chrono::steady_clock;
  SimMac mac;
  mac.InstallTesvar();
  mac.WriteResetTool("exit 0");
  ASSERT_EQ(mkfifo(mac.AnswersPath().c_str(), 0600), 0);
  Clock::time_point closed{};
  std::thread user([&mac, &closed] {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    // The FIFO opens for writing once the tool has it open for reading.
    int fd = -1;
    const auto give_up = Clock::now() + std::chrono::seconds(10);
    while (fd < 0 && Clock::now() < give_up) {
      fd = open(mac.AnswersPath().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (fd < 0) return;
    WriteAnswer(fd, std::string(kMenuUninstall) + "\n");
    // The confirmation is up once the menu has closed. It waits through a
    // pause, and for a line that comes in two parts.
    AwaitText(mac, "/events", "Tesvar maintenance");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string confirm = ConfirmUninstall(0);
    WriteAnswer(fd, confirm.substr(0, 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    WriteAnswer(fd, confirm.substr(10) + "\n");
    // The result is up once the app has been moved: the writer goes away
    // without answering it.
    AwaitText(mac, "/events", "\"trash\"");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    closed = Clock::now();
    close(fd);
  });
  const auto start = Clock::now();
  const ToolRun run = mac.RunUninstaller();
  const auto end = Clock::now();
  user.join();
  EXPECT_EQ(run.AlertTitles(),
            (std::vector<std::string>{"Tesvar maintenance", "Uninstall Tesvar?",
                                      "Tesvar removed"}));
  EXPECT_EQ(EventAt(run.Of("alert"), 1)["result"], 1001);
  EXPECT_EQ(EventAt(run.Of("alert"), 2)["result"], -1001);
  EXPECT_EQ(EventAt(run.Of("alert"), 2)["error"],
            "no answer is left for this dialog");
  EXPECT_EQ(mac.ResetToolCalls().size(), 2u);
  EXPECT_TRUE(
      mac.Exists(std::string(kBin) + "/Tesvar.app/Contents/Info.plist"));
  // The dialogs waited for the writer, and nothing waited once it had gone.
  EXPECT_GE(end - start, std::chrono::milliseconds(900));
  ASSERT_NE(closed, Clock::time_point{});
  EXPECT_LT(end - closed, std::chrono::seconds(2));
}

// ---- The fault switch -------------------------------------------------------

TEST(Faults, SwitchSettingThatDoesNotParseIsSaidAndMakesNoFault) {
  for (const char* setting :
       {"Nonsense@1:fail", "TrashItemAtURL@0:fail", "TrashItemAtURL@1:crash",
        "TrashItemAtURL@1:change=flood", "IsTerminated@1:fail",
        "trace,TrashItemAtURL@x:fail", "TrashItemAtURL:fail"}) {
    SimMac mac;
    mac.InstallTesvar();
    mac.WriteResetTool("exit 0");
    mac.SetAnswers({kMenuUninstall, ConfirmUninstall(0), kDone});
    // Standard error to a file: the run is meant to say something there.
    const ToolRun run = mac.Run(
        "/bin/sh",
        {"-c", "exec \"$0\" 2>\"$1\"",
         ExecutableOf(testing_sim::UninstallerBundle()), mac.Host("/err")},
        {std::string("TESVAR_SIM_FAULTS=") + setting});
    EXPECT_NE(mac.ReadFile("/err").find("TESVAR_SIM_FAULTS: \""),
              std::string::npos)
        << setting;
    ASSERT_EQ(run.Of("faults").size(), 1u) << setting;
    EXPECT_TRUE(run.Of("call").empty()) << setting;
    EXPECT_EQ(run.LastAlertTitle(), "Tesvar removed") << setting;
  }
}

TEST(Faults, SwitchFailsTheCallNamedAndCountsFromOne) {
  struct Case {
    const char* setting;
    const char* title;
    std::size_t resets;
  } cases[] = {
      {"TrashItemAtURL@1:fail", "Tesvar was not removed", 2},
      {"ExistenceAtPath@1:fail", "Installation could not be verified", 0},
      // The second look at the install path, just before the move.
      {"ExistenceAtPath@2:fail", "Tesvar was not removed", 2},
      {"LaunchAndReturnError@2+:fail",
       "App removed; permission cleanup incomplete", 1},
      {"RunningApplicationsWithBundleIdentifier@1:fail", "Quit Tesvar first",
       0},
      // Started before the first look: asked to quit, it quits.
      {"RunningApplicationsWithBundleIdentifier@1:change=tesvar-started",
       "Tesvar removed", 2},
  };
  for (const Case& c : cases) {
    SimMac mac;
    mac.InstallTesvar();
    mac.WriteResetTool("exit 0");
    mac.SetAnswers({kMenuUninstall, ConfirmUninstall(0), kDone});
    const ToolRun run =
        mac.Run(ExecutableOf(testing_sim::UninstallerBundle()), {},
                {std::string("TESVAR_SIM_FAULTS=trace,") + c.setting});
    EXPECT_EQ(run.LastAlertTitle(), c.title) << c.setting;
    EXPECT_EQ(mac.ResetToolCalls().size(), c.resets) << c.setting;
    EXPECT_EQ(run.err, "") << c.setting;
    // Each operation is numbered from 1.
    ASSERT_FALSE(run.Of("call").empty()) << c.setting;
    EXPECT_EQ(EventAt(run.Of("call"), 0)["number"], 1) << c.setting;
  }
}

TEST(Faults, EveryChangeOfTheSwitchIsMadeWhenAsked) {
  // The list the sweep makes at every call: each change there has its own
  // way of being made, and is made on a Mac where it can be.
  for (const sim::Change& change : sim::Changes()) {
    const std::string name(change.name);
    SimMac mac;
    mac.InstallTesvar();
    const pid_t app = mac.StartApp(kApp);  // For tesvar-ended.
    mac.SetAnswers({testing_sim::kCancel});
    const ToolRun run =
        mac.Run(ExecutableOf(testing_sim::RepairBundle()), {},
                {"TESVAR_SIM_FAULTS=MainBundle@1:change=" + name});
    ASSERT_EQ(run.Of("change").size(), 1u) << name;
    EXPECT_EQ(EventAt(run.Of("change"), 0)["change"], name);
    EXPECT_EQ(EventAt(run.Of("change"), 0)["made"], true) << name;
    if (name == "tesvar-ended") {
      EXPECT_TRUE(SimMac::Ends(app));
    } else {
      EXPECT_TRUE(SimMac::IsAlive(app)) << name;
    }
  }
}

TEST(Faults, ToolWhoseOwnBundleCannotBeReadOffersNeitherJob) {
  // Without a bundle object the tool cannot tell which build it is, and
  // offers nothing rather than guess: the answers would confirm either job,
  // and none is asked for.
  for (const std::string& bundle :
       {testing_sim::RepairBundle(), testing_sim::UninstallerBundle()}) {
    SimMac mac;
    mac.InstallTesvar();
    mac.WriteResetTool("exit 0");
    const pid_t app = mac.StartApp(kApp);
    mac.SetAnswers(
        {kMenuUninstall, ConfirmUninstall(0), kConfirmRepair, kDone});
    const ToolRun run = mac.Run(ExecutableOf(bundle), {},
                                {"TESVAR_SIM_FAULTS=trace,MainBundle@1:fail"});
    ASSERT_FALSE(run.Of("call").empty()) << bundle;
    EXPECT_EQ(EventAt(run.Of("call"), 0)["operation"], "MainBundle") << bundle;
    EXPECT_EQ(EventAt(run.Of("call"), 0)["fails"], true) << bundle;
    EXPECT_TRUE(run.AlertTitles().empty()) << bundle;
    EXPECT_TRUE(run.Of("launch").empty()) << bundle;
    EXPECT_TRUE(mac.ResetToolCalls().empty()) << bundle;
    EXPECT_TRUE(run.Of("trash").empty()) << bundle;
    EXPECT_TRUE(run.Of("app-terminate").empty()) << bundle;
    EXPECT_TRUE(SimMac::IsAlive(app)) << bundle;
    EXPECT_TRUE(mac.Exists(std::string(kApp) + "/Contents/Info.plist"))
        << bundle;
  }
}

TEST(Faults, ToolThatCannotReadItsOwnIdentifierNeverOffersTheUninstall) {
  // A failed read of the identifier gives what no identifier gives, on a
  // Mac as here: the repair, through its confirmation. The uninstaller so
  // never shows its menu, and nothing is moved or reset unless the repair
  // is confirmed.
  for (const std::string& bundle :
       {testing_sim::RepairBundle(), testing_sim::UninstallerBundle()}) {
    SimMac mac;
    mac.InstallTesvar();
    mac.WriteResetTool("exit 0");
    mac.SetAnswers({testing_sim::kCancel});
    const ToolRun run =
        mac.Run(ExecutableOf(bundle), {},
                {"TESVAR_SIM_FAULTS=trace,BundleIdentifier@1:fail"});
    EXPECT_EQ(run.AlertTitles(),
              std::vector<std::string>{"Repair Tesvar keyboard access?"})
        << bundle;
    EXPECT_TRUE(mac.ResetToolCalls().empty()) << bundle;
    EXPECT_TRUE(run.Of("trash").empty()) << bundle;
    EXPECT_TRUE(mac.Exists(std::string(kApp) + "/Contents/Info.plist"))
        << bundle;
  }
}
