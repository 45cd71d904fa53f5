// A folder held open through the C library, so that what is read of it and
// where it is later found belong to that one item, whatever is put at its
// path meanwhile.
#ifndef TESVAR_PLATFORM_FOLDER_H_
#define TESVAR_PLATFORM_FOLDER_H_

#include <memory>
#include <optional>
#include <string>

#include "platform/url.h"

namespace platform {

class Folder;  // Defined by each platform.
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

// The string under CFBundleIdentifier in Contents/Info.plist of the held
// folder, opened relative to its descriptor (openat(2)), read, and parsed
// with NSPropertyListSerialization propertyListWithData:options:format:error:.
// Absent when there is no readable property list there (a file that is not
// a regular one, such as a FIFO, is not opened), or no string under that
// key. Fails with absent.
std::optional<std::string> IdentifierInFolder(const FolderRef& folder);

}  // namespace platform

#endif  // TESVAR_PLATFORM_FOLDER_H_
