#include "platform/file_manager.h"
#include "platform/mac/objects.h"

namespace platform {

bool FileExistsAtPath(const std::string& path) {
  @autoreleasepool {
    return [[NSFileManager defaultManager] fileExistsAtPath:ToNSString(path)];
  }
}

URLRef TrashItemAtURL(const URLRef& url) {
  @autoreleasepool {
    NSURL* resulting = nil;
    NSError* error = nil;
    if (![[NSFileManager defaultManager] trashItemAtURL:url->url
                                       resultingItemURL:&resulting
                                                  error:&error] ||
        !resulting)
      return nullptr;
    auto ref = std::make_shared<URL>();
    ref->url = resulting;
    return ref;
  }
}

}  // namespace platform
