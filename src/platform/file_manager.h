// The file manager: existence tests and the move to the Bin.
#ifndef TESVAR_PLATFORM_FILE_MANAGER_H_
#define TESVAR_PLATFORM_FILE_MANAGER_H_

#include <string>

#include "platform/url.h"

namespace platform {

// NSFileManager defaultManager fileExistsAtPath:. Follows symbolic links, so a
// dangling link counts as nothing there.
bool FileExistsAtPath(const std::string& path);

// NSFileManager defaultManager trashItemAtURL:resultingItemURL:error:. The
// item's new location in the Bin; null when it was not moved (or, should the
// platform move it without saying where, when that is not known). The error
// that the call hands back is dropped: no caller uses it.
URLRef TrashItemAtURL(const URLRef& url);

}  // namespace platform

#endif  // TESVAR_PLATFORM_FILE_MANAGER_H_
