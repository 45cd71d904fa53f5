#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/folder.h"
#include "platform/mac/objects.h"

namespace platform {
namespace {

// As CoreFoundation bounds an Info.plist it is asked to read.
constexpr std::size_t kMaxInfoPlistBytes = 1 << 20;

// The regular file at |name| in the folder |folder|, read whole into
// |bytes|: never a FIFO, whose open could wait, nor more than the limit.
bool ReadRegularFileAt(int folder, const char* name, std::string* bytes) {
  struct stat st;
  if (fstatat(folder, name, &st, 0) != 0 || !S_ISREG(st.st_mode)) return false;
  int fd;
  do {
    fd = openat(folder, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  bool read_all = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char buffer[16384];
  while (read_all) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || bytes->size() + static_cast<std::size_t>(n) > kMaxInfoPlistBytes) {
      read_all = n == 0;
      break;
    }
    bytes->append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return read_all;
}

}  // namespace

Folder::~Folder() { close(fd); }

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
  // The kernel answers from the descriptor, with no access check, wherever
  // the folder is now: the Bin, which macOS keeps private, included.
  char path[PATH_MAX];
  if (!folder || fcntl(folder->fd, F_GETPATH, path) == -1) return std::string();
  return path;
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
