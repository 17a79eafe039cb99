#include "cache_catalog.h"

#include <optional>

#include "file_system.h"
#include "folder_files.h"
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

ProfileFile ReadIndex(const std::string& indexPath, UnreadableIndex unreadable) {
    std::string problem;
    std::optional<ProfileFile> index = ProfileFile::Load(indexPath, problem);
    if (index)
        return std::move(*index);
    if (unreadable == UnreadableIndex::Throws)
        throw CacheIndexError("cannot read " + indexPath + ": " + problem);
    return ProfileFile();
}

// Finds the stored file of each key of the index's section "Cache" and hands over the entries
// that have one, in index order. The stored file of key K is cacheDir + K + ".uxx"; the folder
// it lies in (up to the last path separator) is read once, at the first key.
void VisitCachedFiles(const ProfileFile& index, const std::string& cacheDir,
                      const std::function<void(const CacheEntry&)>& visit) {
    const std::vector<ProfileFile::Entry>& entries = index.SectionEntries("Cache");
    if (entries.empty())
        return;
    const size_t cut = cacheDir.find_last_of(kPathSeparators) + 1;  // 0 when there is none
    const std::string_view folder = std::string_view(cacheDir).substr(0, cut);
    const std::string_view namePrefix = std::string_view(cacheDir).substr(cut);
    FolderFiles files(folder.empty() ? "./" : std::string(folder));
    std::string name;
    std::string path;
    for (const ProfileFile::Entry& entry : entries) {
        if (!CanNameStoredFile(entry.key))
            continue;
        name.assign(namePrefix).append(entry.key).append(kStoredExtension);
        const std::optional<std::string_view> found = files.FindFile(name);
        if (!found)
            continue;
        path.assign(folder).append(*found);
        visit({entry.key, entry.value, path});
    }
}

}  // namespace

CacheCatalog ReadCacheCatalog(const std::string& indexPath, const std::string& cacheDir,
                              UnreadableIndex unreadable) {
    CacheCatalog catalog;
    CacheCatalog::Data& data = *catalog.data_;
    data.index = ReadIndex(indexPath, unreadable);
    std::vector<size_t> pathEnds;  // where each entry's path ends in data.paths
    // The paths' block grows with what is found, never ahead of it: a long cache path times
    // every key of a large index would be more than the whole index.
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
                       const std::function<void(const CacheEntry&)>& visit,
                       UnreadableIndex unreadable) {
    VisitCachedFiles(ReadIndex(indexPath, unreadable), cacheDir, visit);
}

}  // namespace varnhold
