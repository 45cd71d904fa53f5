#include "mounts.h"

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace testing_sim {

PrivateMounts::PrivateMounts() {
  // A namespace of its own, and no mount event of it carried back to the
  // namespace it came from.
  if (unshare(CLONE_NEWNS) != 0) {
    unavailable_ =
        std::string("no mount namespace of its own: ") + std::strerror(errno);
  } else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    unavailable_ =
        std::string("mounts not made private: ") + std::strerror(errno);
  }
}

PrivateMounts::~PrivateMounts() {
  for (auto it = mounted_.rbegin(); it != mounted_.rend(); ++it)
    umount2(it->c_str(), MNT_DETACH);
}

bool PrivateMounts::Bind(const std::string& from, const std::string& to) {
  if (!unavailable_.empty()) return false;
  std::error_code error;
  std::filesystem::create_directories(to, error);
  if (mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) != 0)
    return false;
  mounted_.push_back(to);
  return true;
}

}  // namespace testing_sim
