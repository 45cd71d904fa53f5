#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/folder.h"
#include "platform/mac/objects.h"

namespace platform {
namespace {

// Reads |fd| to its end into |bytes|: false on an error, or as soon as it
// holds more than |limit| bytes.
bool ReadToEnd(int fd, std::size_t limit, std::string* bytes) {
  char buffer[16384];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (bytes->size() + static_cast<std::size_t>(n) > limit) return false;
    bytes->append(buffer, static_cast<std::size_t>(n));
  }
}

// The regular file at |name| in the folder |folder|, opened for reading; -1
// for anything else. A FIFO is never opened (its open could wait), and what
// was put there between the look and the open is closed again.
int OpenRegularFileAt(int folder, const char* name) {
  struct stat st;
  if (fstatat(folder, name, &st, 0) != 0 || !S_ISREG(st.st_mode)) return -1;
  int fd;
  do {
    fd = openat(folder, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    close(fd);
    return -1;
  }
  return fd;
}

// The regular file at |name| in |folder|, read whole into |bytes|, when it
// holds no more than the limit.
bool ReadRegularFileAt(int folder, const char* name, std::string* bytes) {
  const int fd = OpenRegularFileAt(folder, name);
  if (fd < 0) return false;
  const bool read = ReadToEnd(fd, kMaxInfoPlistBytes, bytes);
  close(fd);
  return read;
}

}  // namespace

FolderRef OpenFolder(const URLRef& url) {
  if (!url) return nullptr;
  @autoreleasepool {
    const char* path = url->url.fileSystemRepresentation;
    if (!path) return nullptr;
    int fd;
    do {
      fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? nullptr : std::make_shared<Folder>(fd);
  }
}

std::string PathOfFolder(const FolderRef& folder) {
  // The kernel answers from the descriptor, wherever the folder is now: the
  // Bin, which macOS keeps private, included, since privacy is checked when
  // a path is looked up and this descriptor was opened before the move. XNU
  // puts every fcntl command to the MAC policies (mac_file_check_fcntl in
  // bsd/kern/kern_descrip.c), and a sandbox profile can refuse F_GETPATH
  // (its system-fcntl operation filters by command); the tool is not
  // sandboxed, and no policy of macOS's is known to refuse it otherwise.
  char path[PATH_MAX];
  if (!folder || fcntl(folder->fd, F_GETPATH, path) == -1) return std::string();
  return path;
}

std::optional<FileIdentity> IdentityOfFolder(const FolderRef& folder) {
  struct stat st;
  if (!folder || fstat(folder->fd, &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<unsigned long long>(st.st_dev),
                      static_cast<unsigned long long>(st.st_ino)};
}

std::optional<std::string> IdentifierInFolder(const FolderRef& folder) {
  std::string bytes;
  if (!folder || !ReadRegularFileAt(folder->fd, "Contents/Info.plist", &bytes)) return std::nullopt;
  @autoreleasepool {
    NSData* data = [NSData dataWithBytes:bytes.data() length:bytes.size()];
    id info = [NSPropertyListSerialization propertyListWithData:data
                                                        options:NSPropertyListImmutable
                                                         format:nil
                                                          error:nil];
    if (![info isKindOfClass:[NSDictionary class]]) return std::nullopt;
    id identifier = [info objectForKey:(__bridge NSString*)kCFBundleIdentifierKey];
    if (![identifier isKindOfClass:[NSString class]]) return std::nullopt;
    return FromNSString(identifier);
  }
}

}  // namespace platform
