// What the contract tests need around the platform seam, and nothing more,
// given by each platform: a scratch folder, files, Info.plists and links in
// it, a stand-in app to open, the Bin's place, and a way to make a move to
// the Bin fail. The tests themselves use only the seam (src/platform/*.h),
// so that the same tests hold the simulated Mac and macOS to the same
// promises.
#ifndef TESVAR_TESTS_CONTRACT_FIXTURE_H_
#define TESVAR_TESTS_CONTRACT_FIXTURE_H_

#include <memory>
#include <string>

namespace contract {

// The bundle identifier of the stand-in app. Tell yours apart by its bundle
// location: stand-ins of earlier tests may still be ending. Only a test
// that must see an instance under any location counts them all, which holds
// because the suite runs one test at a time on a Mac, and each test in a
// simulated Mac of its own.
extern const char kStandInIdentifier[];

// A program that every Mac has, and the simulated Mac's root too.
inline constexpr char kShell[] = "/bin/sh";
inline constexpr char kSleep[] = "/bin/sleep";

class Fixture {
 public:
  Fixture();
  // Ends every stand-in opened from the scratch folder, and removes the
  // folders and, where the platform lets it, whatever RemoveAtEnd was given.
  ~Fixture();
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;

  // The scratch folder, a Mac path with no symbolic link in it and none of
  // the /private folders that resolving a path shortens: on macOS, in the
  // user's Library/Caches.
  const std::string& folder() const { return folder_; }
  // |name| in the scratch folder.
  std::string At(const std::string& name) const;
  // A scratch folder under /private/var, with no link in its path, which is
  // also reached as the same path without /private (through /var, a link to
  // /private/var on macOS and on the simulated Mac alike).
  const std::string& private_folder() const { return private_folder_; }
  // The user's Bin, where a move of an item in the scratch folder goes.
  std::string BinFolder() const;

  // Files and folders at Mac paths; missing folders above them are made.
  void WriteFile(const std::string& path, const std::string& contents) const;
  std::string ReadFile(const std::string& path) const;
  void MakeFolder(const std::string& path) const;
  // A bundle folder at |bundle| whose Contents/Info.plist (XML) holds
  // |identifier|, or replaces the one there.
  void WriteInfoPlist(const std::string& bundle,
                      const std::string& identifier) const;
  // A symbolic link at |link| that holds |target| as written.
  void MakeLink(const std::string& target, const std::string& link) const;
  // Renames the item at |from| to |to|, as another program could meanwhile.
  void Move(const std::string& from, const std::string& to) const;
  // Removes the item at |path| and all in it, as another program could.
  void Delete(const std::string& path) const;
  // A FIFO at |path| that holds |contents| (a few KiB at most) until the
  // fixture ends, with no writer left: a reader that opens it reads them.
  void MakeFifo(const std::string& path, const std::string& contents);
  // The path by which a child process that the platform starts reaches the
  // Mac path |path|: on a Mac the path itself; on the simulated Mac, whose
  // children see the host's files, the host's path.
  std::string PathForChildren(const std::string& path) const;

  // The stand-in app at |bundle|, with identifier kStandInIdentifier. It
  // quits when asked, or, when |refuses_to_quit|, declines every request.
  void InstallStandIn(const std::string& bundle, bool refuses_to_quit) const;
  // Waits, up to |seconds|, until the stand-in opened from |bundle| has
  // finished starting, so that a quit request meets its answer to it (a
  // request that comes sooner may end it either way). False when it never
  // did.
  bool AwaitStandInReady(const std::string& bundle, double seconds) const;
  // Until ReleaseStandIn, a stand-in opened from |bundle| holds off making
  // itself known as it starts: on the simulated Mac it does not check in,
  // on a Mac it makes no application object, and it is not ready.
  void HoldStandIn(const std::string& bundle) const;
  void ReleaseStandIn(const std::string& bundle) const;
  // Starts the stand-in installed at |bundle| as another program would, not
  // through the workspace, and waits, up to |seconds|, until it is ready.
  // False when it never was. The fixture ends it.
  bool StartStandInElsewhere(const std::string& bundle, double seconds);
  // What the stand-in opened from |bundle| read, through the seam's
  // MainBundle and BundleIdentifier, as its own bundle's identifier by the
  // time it was ready: "(none)" when it read none, and empty when it told
  // nothing.
  std::string OwnIdentifierOfStandIn(const std::string& bundle) const;
  // How many quit requests a stand-in from |bundle| that declines them has
  // received so far, as it counts them.
  int QuitRequestsDeclined(const std::string& bundle) const;

  // Whether this test runner has Full Disk Access, under which the Bin is
  // not private. Never on the simulated Mac; on a Mac it prints what each
  // place it tried showed.
  bool HasFullDiskAccess() const;
  // Whether the platform refuses, in the Bin, what macOS may or may not
  // refuse there without Full Disk Access: telling that an item is there
  // (stat(2)) and resolving a path into it. The simulated Mac, strict where
  // macOS is not known, does; on a Mac the tests take either answer.
  bool RefusesEveryLookIntoTheBin() const;

  // Arranges that a move of the item at |path| to the Bin cannot be made.
  void PreventMoveToBin(const std::string& path);
  // Removes the item at |path| (one that a test put in the Bin) at the end,
  // where the platform lets it: on a Mac, only with Full Disk Access.
  void RemoveAtEnd(const std::string& path);

 private:
  struct Platform;  // What each platform keeps.
  std::unique_ptr<Platform> platform_;
  std::string folder_;
  std::string private_folder_;
};

}  // namespace contract

#endif  // TESVAR_TESTS_CONTRACT_FIXTURE_H_
