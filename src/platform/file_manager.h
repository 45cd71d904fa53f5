// The file manager: existence tests and the move to the Bin.
#ifndef TESVAR_PLATFORM_FILE_MANAGER_H_
#define TESVAR_PLATFORM_FILE_MANAGER_H_

#include <string>

#include "platform/url.h"

namespace platform {

// NSFileManager defaultManager fileExistsAtPath:. Follows symbolic links, so a
// dangling link counts as nothing there.
bool FileExistsAtPath(const std::string& path);

// NSFileManager defaultManager trashItemAtURL:resultingItemURL:error:. True
// when the item was moved to the Bin. The new location and the error that the
// call hands back are dropped: no caller uses them.
bool TrashItemAtURL(const URLRef& url);

}  // namespace platform

#endif  // TESVAR_PLATFORM_FILE_MANAGER_H_
