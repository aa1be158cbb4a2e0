// What WebKitGTK can do with the folders it is given, kept apart from the host so that
// the rule is tested on its own.
#pragma once

#include "core.hpp"

#include <cstddef>
#include <string_view>

namespace tallimore {

// Whether the engine can keep its profile in `userDataFolder` (the page lies beside it,
// under the same base folder). WebKit takes file paths as text: with bytes that are not
// UTF-8 it gets no page URL and puts its profile in the current folder. The page's local
// storage is an SQLite database whose journal, the longest path the engine makes, SQLite
// opens only up to 512 bytes; past that, edits are silently not kept. (PATH_MAX is far
// above that limit.)
inline bool engineCanUse(std::string_view userDataFolder) {
  constexpr std::string_view longestStorageFile = "/localstorage/file__0.localstorage-journal";
  constexpr std::size_t storagePathLimit = 512;
  return isUtf8(userDataFolder) &&
         userDataFolder.size() + longestStorageFile.size() <= storagePathLimit;
}

} // namespace tallimore
