#include "flows/binned_item.h"

#include <cstddef>

namespace {

// |path| cut before its last two components, the Bin and the item in it:
// the folder that holds the Bin ("" for the root). False when the path has
// fewer components.
bool SplitAboveBin(const std::string& path, std::string* above,
                   std::string* bin_and_item) {
  const std::size_t item = path.rfind('/');
  if (item == std::string::npos || item == 0) return false;
  const std::size_t bin = path.rfind('/', item - 1);
  if (bin == std::string::npos) return false;
  *above = path.substr(0, bin);
  *bin_and_item = path.substr(bin);
  return true;
}

// The system's name of the folder at |path|, which may be spelt through
// links: the links are resolved first, since the folder itself is opened
// only when it is not a link. Empty when it cannot be told.
std::string SystemNameOfFolder(const std::string& path) {
  const platform::URLRef resolved = platform::URLByResolvingSymlinksInPath(
      platform::FileURLWithPath(path.empty() ? "/" : path));
  if (!resolved) return "";
  return platform::PathOfFolder(platform::OpenFolder(resolved));
}

// NameOneBinnedItem's answer, with kCannotTell when the folder above the
// Bin cannot be named.
BinnedResult CompareBinned(const std::string& held, const std::string& binned) {
  if (held == binned) return BinnedResult::kVerifiedFolder;
  std::string held_above, held_tail, binned_above, binned_tail;
  if (!SplitAboveBin(held, &held_above, &held_tail) ||
      !SplitAboveBin(binned, &binned_above, &binned_tail) ||
      held_tail != binned_tail) {
    return BinnedResult::kNotTheVerifiedFolder;
  }
  const std::string above = SystemNameOfFolder(binned_above);
  if (above.empty()) return BinnedResult::kCannotTell;
  return above == (held_above.empty() ? "/" : held_above)
             ? BinnedResult::kVerifiedFolder
             : BinnedResult::kNotTheVerifiedFolder;
}

}  // namespace

bool NameOneBinnedItem(const std::string& held, const std::string& binned) {
  return CompareBinned(held, binned) == BinnedResult::kVerifiedFolder;
}

BinnedResult WhatWasBinned(const platform::FolderRef& verified,
                           const platform::URLRef& binned) {
  const std::string now = platform::PathOfFolder(verified);
  if (!binned || now.empty()) return BinnedResult::kCannotTell;
  return CompareBinned(now, platform::Path(binned));
}
