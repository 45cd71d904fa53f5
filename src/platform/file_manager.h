// The file manager: what is at a path, and the move to the Bin.
#ifndef TESVAR_PLATFORM_FILE_MANAGER_H_
#define TESVAR_PLATFORM_FILE_MANAGER_H_

#include <optional>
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

// What tells an item from every other while it exists, whatever path it is
// reached by: the device and the inode that stat(2) gives. Two spellings of
// one folder (through a link, a firmlink, another letter case on a volume
// that ignores case) give one identity; a look-alike elsewhere does not.
struct FileIdentity {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// Whether a look at a path may follow symbolic links on the way.
enum class Links { kFollow, kRefuse };

// fstatat(2) of the path: with kFollow every link followed, as stat(2);
// with kRefuse, AT_SYMLINK_NOFOLLOW_ANY, nothing when any component is a
// link. It needs search permission on the folders on the way, never read
// permission on any of them or on the item. Absent when it cannot be told
// (nothing there, a folder that may not be searched, the Bin's privacy).
// Fails with absent.
std::optional<FileIdentity> IdentityAtPath(const std::string& path,
                                           Links links);

// NSFileManager defaultManager trashItemAtURL:resultingItemURL:error:. True
// when the item was moved to a Bin; |*resulting| then holds its new
// location, or null when the platform did not say where. The error that the
// call hands back is dropped: no caller uses it. Fails with false, nothing
// moved and |*resulting| untouched.
bool TrashItemAtURL(const URLRef& url, URLRef* resulting);

}  // namespace platform

#endif  // TESVAR_PLATFORM_FILE_MANAGER_H_
