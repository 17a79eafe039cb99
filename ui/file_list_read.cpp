#include "ui/file_list_read.h"

#include "catalog/cache_catalog.h"

namespace varnhold {

void ReadFileListItems(const std::string& indexPath, const std::string& cacheDir,
                       FileListItems& items, const StoredFileNaming& naming) {
    // Growing the blocks step by step would copy them and touch their memory twice over.
    ForEachCachedFile(
        indexPath, cacheDir, naming,
        [&items](const CacheEntryBounds& bounds) {
            items.Reserve(bounds.entries, bounds.fileNameBytes);
        },
        [&](const CacheEntry& entry) {
            items.AddLoaded(entry.FileName, entry.StoredPath, cacheDir);
        },
        UnreadableIndex::ThrowsUnlessMissing);
}

}  // namespace varnhold
