#include "platform/file_manager.h"
#include "platform/mac/objects.h"

namespace platform {

bool FileExistsAtPath(const std::string& path) {
  @autoreleasepool {
    return [[NSFileManager defaultManager] fileExistsAtPath:ToNSString(path)];
  }
}

bool TrashItemAtURL(const URLRef& url) {
  @autoreleasepool {
    NSURL* resulting = nil;
    NSError* error = nil;
    return [[NSFileManager defaultManager] trashItemAtURL:url->url
                                         resultingItemURL:&resulting
                                                    error:&error];
  }
}

}  // namespace platform
