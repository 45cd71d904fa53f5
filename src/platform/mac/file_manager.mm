#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/file_manager.h"
#include "platform/mac/objects.h"

namespace platform {

Existence ExistenceAtPath(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return Existence::kExists;
  return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? Existence::kNothing
                                                               : Existence::kUnknown;
}

std::optional<FileIdentity> IdentityAtPath(const std::string& path, Links links) {
  // AT_SYMLINK_NOFOLLOW_ANY (macOS 11 and later): ELOOP when any component
  // of the path is a symbolic link. A firmlink is no link, and is crossed.
  struct stat st;
  const int flags = links == Links::kRefuse ? AT_SYMLINK_NOFOLLOW_ANY : 0;
  if (fstatat(AT_FDCWD, path.c_str(), &st, flags) != 0) return std::nullopt;
  return FileIdentity{static_cast<unsigned long long>(st.st_dev),
                      static_cast<unsigned long long>(st.st_ino)};
}

bool TrashItemAtURL(const URLRef& url, URLRef* resulting) {
  @autoreleasepool {
    NSURL* moved = nil;
    NSError* error = nil;
    const bool trashed = [[NSFileManager defaultManager] trashItemAtURL:url->url
                                                       resultingItemURL:&moved
                                                                  error:&error];
    *resulting = trashed ? Wrap<URL>(moved) : nullptr;
    return trashed;
  }
}

}  // namespace platform
