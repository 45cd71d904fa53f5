#include <errno.h>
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
