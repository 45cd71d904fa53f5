// The file manager: what is at a path, and the move to the Bin.
#ifndef TESVAR_PLATFORM_FILE_MANAGER_H_
#define TESVAR_PLATFORM_FILE_MANAGER_H_

#include <string>

#include "platform/url.h"

namespace platform {

// What a look at a path found.
enum class Existence {
  kExists,
  // Nothing is there: the look said so.
  kNothing,
  // The look failed for another reason, which says nothing about what is
  // there.
  kUnknown,
};

// stat(2). It follows symbolic links, as NSFileManager fileExistsAtPath:
// does, and unlike that call it says why it found nothing: kNothing for
// ENOENT and ENOTDIR (a dangling link included) and for ELOOP (links in a
// loop, with nothing behind them); kUnknown for any other error, such as a
// folder on the way that may not be searched (EACCES), a privacy rule
// (EPERM), an I/O error or the system out of memory.
// Fails with kUnknown.
Existence ExistenceAtPath(const std::string& path);

// NSFileManager defaultManager trashItemAtURL:resultingItemURL:error:. True
// when the item was moved to a Bin; |*resulting| then holds its new
// location, or null when the platform did not say where. The error that the
// call hands back is dropped: no caller uses it. Fails with false, nothing
// moved and |*resulting| untouched.
bool TrashItemAtURL(const URLRef& url, URLRef* resulting);

}  // namespace platform

#endif  // TESVAR_PLATFORM_FILE_MANAGER_H_
