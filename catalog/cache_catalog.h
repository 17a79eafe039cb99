#pragma once

#include <string>
#include <vector>

namespace varnhold {

// One cached file that is present: its key in the index, its real name, and its stored file.
struct CacheEntry {
    std::string StoredName;
    std::string FileName;
    std::string StoredPath;
};

// The entries of the index's section "Cache" in index order, keeping only keys whose stored
// file (cacheDir + key + ".uxx") exists. A stored file is looked up under its exact name first,
// then without regard to case (the cache folder is listed at most once per call). A missing,
// unreadable or empty index, or one without the section, gives no entries.
std::vector<CacheEntry> ReadCacheCatalog(const std::string& indexPath, const std::string& cacheDir);

// The cache folder of a game folder (ending in "/"), as it exists on disk in any letter case
// ("Cache/" as the game ships it); gameFolder + "cache/" when there is none.
std::string CacheFolderOf(const std::string& gameFolder);

// The index in a cache folder, "cache.ini" in any letter case; cacheFolder + "cache.ini" when
// there is none.
std::string CacheIndexOf(const std::string& cacheFolder);

}  // namespace varnhold
