#pragma once

#include <string>

namespace varnhold {

// The cache folder of a game folder (ending in "/"), as it exists on disk in any letter case
// ("Cache/" as the game ships it); gameFolder + "cache/" when there is none.
std::string CacheFolderOf(const std::string& gameFolder);

// The index in a cache folder, "cache.ini" in any letter case; cacheFolder + "cache.ini" when
// there is none.
std::string CacheIndexOf(const std::string& cacheFolder);

// True when the folder holds a System folder (any letter case), as every install of the game
// does. Only such a folder borrows the cache of a native home (see CacheFolderFor).
bool IsGameFolder(const std::string& folder);

// The cache folder to list for a game folder, ending in "/": DescribeGameFolder's. The game
// folder's own cache when that holds an index. Otherwise, for a game folder (IsGameFolder), the
// cache of the first of its game's native homes that holds an index: the native Linux games
// keep their cache there, not beside the game. Otherwise the game folder's own cache, index or
// not.
std::string CacheFolderFor(const std::string& gameFolder);

}  // namespace varnhold
