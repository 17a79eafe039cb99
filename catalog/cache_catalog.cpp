#include "cache_catalog.h"

#include <optional>

#include "file_system.h"
#include "profile_file.h"

namespace varnhold {

namespace {

constexpr std::string_view kStoredExtension = ".uxx";

// A key is joined to the cache folder as it stands, so one that could step out of that folder
// (a path separator in it) names no stored file.
bool CanNameStoredFile(std::string_view key) {
    return key.find_first_of(kPathSeparators) == std::string_view::npos &&
           key.find('\0') == std::string_view::npos;
}

}  // namespace

namespace {

// Finds the stored file of each key of the index's section "Cache" and hands over the entries
// that have one, in index order.
void VisitCachedFiles(const ProfileFile& index, const std::string& cacheDir,
                      const std::function<void(const CacheEntry&)>& visit) {
    std::optional<FolderListing> listing;  // made at the first stored file not found as named
    std::string path;
    for (const ProfileFile::Entry& entry : index.SectionEntries("Cache")) {
        if (!CanNameStoredFile(entry.key))
            continue;
        path.assign(cacheDir).append(entry.key).append(kStoredExtension);
        if (!FileExists(path)) {
            if (!listing)
                listing.emplace(cacheDir);
            const auto found = listing->FindNoCase(std::string_view(path).substr(cacheDir.size()));
            if (!found)
                continue;
            path.assign(cacheDir).append(*found);
            if (!FileExists(path))
                continue;
        }
        visit({entry.key, entry.value, path});
    }
}

}  // namespace

CacheCatalog ReadCacheCatalog(const std::string& indexPath, const std::string& cacheDir) {
    CacheCatalog catalog;
    CacheCatalog::Data& data = *catalog.data_;
    data.index = ProfileFile::Read(indexPath);
    const size_t keys = data.index.SectionEntries("Cache").size();
    data.entries.reserve(keys);
    std::vector<size_t> pathEnds;  // where each entry's path ends in data.paths
    pathEnds.reserve(keys);
    // Room for every path at once; what stays unused is never touched, so it costs no memory.
    data.paths.reserve(keys * (cacheDir.size() + 32 + kStoredExtension.size()));
    VisitCachedFiles(data.index, cacheDir, [&](const CacheEntry& entry) {
        data.paths += entry.StoredPath;
        pathEnds.push_back(data.paths.size());
        data.entries.push_back({entry.StoredName, entry.FileName, {}});
    });
    // The paths' block has stopped growing: only now can the entries point into it.
    size_t start = 0;
    for (size_t i = 0; i < data.entries.size(); ++i) {
        data.entries[i].StoredPath =
            std::string_view(data.paths).substr(start, pathEnds[i] - start);
        start = pathEnds[i];
    }
    return catalog;
}

void ForEachCachedFile(const std::string& indexPath, const std::string& cacheDir,
                       const std::function<void(const CacheEntry&)>& visit) {
    VisitCachedFiles(ProfileFile::Read(indexPath), cacheDir, visit);
}

}  // namespace varnhold
