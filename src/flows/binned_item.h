// Whether the folder the uninstall held through its move to the Bin is what
// the move took: the one place that knows how the two sides spell a path in
// a Bin.
#ifndef TESVAR_FLOWS_BINNED_ITEM_H_
#define TESVAR_FLOWS_BINNED_ITEM_H_

#include <string>

#include "platform/folder.h"
#include "platform/url.h"

// What the move's resulting URL says of the folder that passed the check.
enum class BinnedResult { kVerifiedFolder, kNotTheVerifiedFolder, kCannotTell };

// What |held|, where the held folder is now as the system names it (with no
// link in it), says of |binned|, where the move says it put the item (spelt
// as the platform chose: from the home as the user's record gives it, which
// may be reached through a link or lie under /private, or from the mount
// point of the item's volume, whose own Bin it may be). No spelling needs to
// agree: the folders above the two Bins are compared by identity (device and
// inode), each looked up by path, which needs search permission only, and
// the names below them as the move made them. Nothing in a Bin, nor a Bin
// itself, is looked at: macOS keeps them private. A case that cannot be
// told, such as a held folder beside the Bin under another name, where a Bin
// that is a link would lead, is kCannotTell, never kVerifiedFolder.
BinnedResult WhatWasBinnedAt(const std::string& held,
                             const std::string& binned);

// What the move's resulting URL |binned| says of |verified|, asked of the
// folder itself, where it is now (never of anything in the Bin). kCannotTell
// when the platform did not say where the moved item went, or the folder
// cannot say where it is.
BinnedResult WhatWasBinned(const platform::FolderRef& verified,
                           const platform::URLRef& binned);

#endif  // TESVAR_FLOWS_BINNED_ITEM_H_
