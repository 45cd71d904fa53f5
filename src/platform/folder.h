// A folder held open through the C library, so that what is read of it and
// where it is later found belong to that one item, whatever is put at its
// path meanwhile.
#ifndef TESVAR_PLATFORM_FOLDER_H_
#define TESVAR_PLATFORM_FOLDER_H_

#include <unistd.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/file_manager.h"
#include "platform/url.h"

namespace platform {

// The largest Info.plist that IdentifierInFolder reads, on both platforms: a
// real one is a few kilobytes, and the folder is not the tool's to trust.
inline constexpr std::size_t kMaxInfoPlistBytes = 1 << 20;

// A folder held open by its descriptor, closed with its last reference. The
// same on both platforms, each of which opens it with open(2).
class Folder {
 public:
  explicit Folder(int fd) : fd(fd) {}
  ~Folder() { close(fd); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  int fd;
};
using FolderRef = std::shared_ptr<const Folder>;

// open(2) with O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC: the folder
// at the URL itself, held open until its last reference goes. Never what a
// link there leads to: null for a link, a file, nothing, or a folder that
// cannot be opened. Fails with null.
FolderRef OpenFolder(const URLRef& url);

// fcntl(2) with F_GETPATH: where the held folder is now, as the system names
// it, with no link in it. It asks the descriptor, not a path, so it answers
// wherever the folder has gone, the Bin included. Empty when it cannot be
// told. Fails with empty.
std::string PathOfFolder(const FolderRef& folder);

// fstat(2) of the held folder: its identity (file_manager.h), wherever it is
// now. Absent when it cannot be told. Fails with absent.
std::optional<FileIdentity> IdentityOfFolder(const FolderRef& folder);

// The string under CFBundleIdentifier in Contents/Info.plist of the held
// folder, opened relative to its descriptor (openat(2)), read, and parsed
// with NSPropertyListSerialization propertyListWithData:options:format:error:.
// Absent when there is no readable property list there (a file that is not
// a regular one, such as a FIFO, is not opened, nor one larger than
// kMaxInfoPlistBytes), or no string under that key. Fails with absent.
std::optional<std::string> IdentifierInFolder(const FolderRef& folder);

}  // namespace platform

#endif  // TESVAR_PLATFORM_FOLDER_H_
