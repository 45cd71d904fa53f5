#include "flows/binned_item.h"

#include <cstddef>
#include <optional>

#include "platform/file_manager.h"

namespace {

// |path| cut into the folder that holds its Bin ("" for the root), the Bin's
// name and the item's. False when the path has fewer than two components.
bool SplitAtBin(const std::string& path, std::string* above, std::string* bin,
                std::string* item) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return false;
  const std::size_t bin_slash = path.rfind('/', slash - 1);
  if (bin_slash == std::string::npos) return false;
  *above = path.substr(0, bin_slash);
  *bin = path.substr(bin_slash + 1, slash - bin_slash - 1);
  *item = path.substr(slash + 1);
  return true;
}

std::optional<platform::FileIdentity> IdentityOfFolderAt(
    const std::string& path, platform::Links links) {
  return platform::IdentityAtPath(path.empty() ? "/" : path, links);
}

}  // namespace

BinnedResult WhatWasBinnedAt(const std::string& held,
                             const std::string& binned) {
  // Where the held folder is now is where the move put the item.
  if (held == binned) return BinnedResult::kVerifiedFolder;
  std::string held_above, held_bin, held_item;
  std::string binned_above, binned_bin, binned_item;
  if (!SplitAtBin(binned, &binned_above, &binned_bin, &binned_item))
    return BinnedResult::kCannotTell;
  // Directly in the root, where no Bin is, or under another name than the
  // one the move gave the item it moved, wherever its Bin leads: another
  // item.
  if (!SplitAtBin(held, &held_above, &held_bin, &held_item) ||
      held_item != binned_item) {
    return BinnedResult::kNotTheVerifiedFolder;
  }
  // The system's name for the held side has no link in it: one there now
  // means that a folder of it was replaced since, and it names nothing sure.
  // The move's side may be spelt through links (a home reached through one,
  // /var for /private/var).
  const std::optional<platform::FileIdentity> held_folder =
      IdentityOfFolderAt(held_above, platform::Links::kRefuse);
  const std::optional<platform::FileIdentity> binned_folder =
      IdentityOfFolderAt(binned_above, platform::Links::kFollow);
  if (!held_folder || !binned_folder) return BinnedResult::kCannotTell;
  if (*held_folder != *binned_folder) {
    // A folder like the Bin in another folder, such as a look-alike under
    // /private that only root can make.
    return BinnedResult::kNotTheVerifiedFolder;
  }
  // In the one folder: the Bin the move named, or a folder beside it, where
  // a Bin that is a link would lead. That link is in the Bin's place, which
  // is not looked at.
  return held_bin == binned_bin ? BinnedResult::kVerifiedFolder
                                : BinnedResult::kCannotTell;
}

BinnedResult WhatWasBinned(const platform::FolderRef& verified,
                           const platform::URLRef& binned) {
  if (!binned) return BinnedResult::kCannotTell;
  const std::string now = platform::PathOfFolder(verified);
  if (now.empty()) return BinnedResult::kCannotTell;
  return WhatWasBinnedAt(now, platform::Path(binned));
}
