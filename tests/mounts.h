// Mounts for the tests that need a second spelling of one folder which
// resolving links does not collapse (what a firmlink is on a Mac, or a
// volume that ignores letter case), or a home on another volume: bind
// mounts made in a mount namespace of this process's own, so that nothing
// is seen outside it, and each undone when the object ends. The processes
// that the test starts afterwards see them too.
#ifndef TESVAR_TESTS_MOUNTS_H_
#define TESVAR_TESTS_MOUNTS_H_

#include <string>
#include <vector>

namespace testing_sim {

class PrivateMounts {
 public:
  PrivateMounts();
  // Unmounts, last first, what this object mounted.
  ~PrivateMounts();
  PrivateMounts(const PrivateMounts&) = delete;
  PrivateMounts& operator=(const PrivateMounts&) = delete;

  // Why no mount can be made here (no right to a mount namespace of its
  // own, say), for a test to skip with; empty when they can.
  const std::string& unavailable() const { return unavailable_; }
  // The host folder |from| mounted also at the host path |to|, which is made
  // when missing. False when it cannot be.
  bool Bind(const std::string& from, const std::string& to);

 private:
  std::string unavailable_;
  std::vector<std::string> mounted_;
};

}  // namespace testing_sim

#endif  // TESVAR_TESTS_MOUNTS_H_
