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
// does. Only such a folder borrows the cache of a native home (see DescribeGameFolder).
bool IsGameFolder(const std::string& folder);

}  // namespace varnhold
