// Whether the folder the uninstall held through its move to the Bin is what
// the move took: the one place that knows how the two sides spell a path in
// the Bin.
#ifndef TESVAR_FLOWS_BINNED_ITEM_H_
#define TESVAR_FLOWS_BINNED_ITEM_H_

#include <string>

#include "platform/folder.h"
#include "platform/url.h"

// Whether |held|, where the held folder is now as the system names it (with
// no link in it), and |binned|, where the move says it put the item (spelt
// from the home as the user's record gives it, which may be reached through
// a link or lie under /private), name one item: the same name in a Bin of
// the same name, in one folder. That folder is compared by the system's own
// name for it, asked of the folder that |binned| names, so that no rule of
// spelling (a link, a /private in front) is needed; only it is looked at,
// never the Bin or what it holds, which macOS keeps private. |held| is never
// looked at again, since its folders may have been replaced by links since
// the system named them.
bool NameOneBinnedItem(const std::string& held, const std::string& binned);

// What the move to the Bin took, as far as the folder that passed the
// installation check tells.
enum class BinnedResult {
  kVerifiedFolder,        // It is the item the move put at |binned|.
  kNotTheVerifiedFolder,  // It is somewhere else: another item was moved.
  kCannotTell,            // No place for the moved item, or the folder
                          // cannot say where it is, or the folder above the
                          // Bin cannot be named.
};

// Whether |verified| is what the move put at |binned|: asked of the folder
// itself, where it is now (never of anything in the Bin).
BinnedResult WhatWasBinned(const platform::FolderRef& verified,
                           const platform::URLRef& binned);

#endif  // TESVAR_FLOWS_BINNED_ITEM_H_
