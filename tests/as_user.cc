// Runs a program as another user, with no supplementary groups:
//
//   as-user UID[:EUID] GID PROGRAM [ARGUMENT...]
//
// For tests run as root that must see what an ordinary user sees. With EUID
// the program runs with that effective (and saved) user id, as a
// set-user-ID program would. Exits 125, with a message, when the user
// cannot be taken on.

#include <grp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: as-user UID GID PROGRAM [ARG...]\n");
    return 125;
  }
  char* rest = nullptr;
  const uid_t uid = static_cast<uid_t>(std::strtoul(argv[1], &rest, 10));
  const uid_t euid =
      *rest == ':' ? static_cast<uid_t>(std::strtoul(rest + 1, nullptr, 10))
                   : uid;
  const gid_t gid = static_cast<gid_t>(std::strtoul(argv[2], nullptr, 10));
  // The groups and the group first: after the user there is no right left
  // to change them.
  if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 ||
      setresuid(uid, euid, euid) != 0 || getuid() != uid || geteuid() != euid) {
    std::fprintf(stderr, "as-user: cannot become %s:%s\n", argv[1], argv[2]);
    return 125;
  }
  execv(argv[3], argv + 3);
  std::fprintf(stderr, "as-user: cannot start %s\n", argv[3]);
  return 125;
}
