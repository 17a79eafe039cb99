#include "cache_catalog.h"

#include <array>
#include <future>
#include <memory>
#include <optional>
#include <system_error>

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

ProfileFile ReadIndex(const std::string& indexPath, UnreadableIndex unreadable) {
    std::string problem;
    std::optional<ProfileFile> index = ProfileFile::Load(indexPath, problem);
    if (index)
        return std::move(*index);
    if (unreadable == UnreadableIndex::Throws)
        throw CacheIndexError("cannot read " + indexPath + ": " + problem);
    return ProfileFile();
}

// Where the stored file of key K lies: cacheDir + K + ".uxx", that is the folder up to the
// last path separator, and a start of the name (usually none).
struct StoredFilePlace {
    std::string folder;
    std::string namePrefix;

    explicit StoredFilePlace(const std::string& cacheDir) {
        const size_t cut = cacheDir.find_last_of(kPathSeparators) + 1;  // 0 when there is none
        folder = cacheDir.substr(0, cut);
        namePrefix = cacheDir.substr(cut);
    }
};

// The cache folder's listing, made on a thread of its own while the caller reads the index:
// the two are independent, and for a large cache each is about half the work. Where no thread
// can be started, the listing is made when it is asked for.
class PendingListing {
public:
    explicit PendingListing(const std::string& folder) {
        auto list = [folder] {
            return std::make_unique<FolderFiles>(folder.empty() ? "./" : folder);
        };
        try {
            files_ = std::async(std::launch::async, list);
        } catch (const std::system_error&) {
            files_ = std::async(std::launch::deferred, list);
        }
    }
    // Waits for the listing (a future's own destructor waits too, so an index that cannot be
    // read never leaves the thread running).
    std::unique_ptr<FolderFiles> Take() { return files_.get(); }

private:
    std::future<std::unique_ptr<FolderFiles>> files_;
};

// Finds the stored file of each key of the index's section "Cache" and hands over the entries
// that have one, in index order. A lookup reads two places in memory far apart (a slot of the
// listing's table, then the entry it leads to); each is asked for some keys ahead, so that a
// large cache waits for memory once per batch of keys rather than twice per key.
void VisitCachedFiles(const ProfileFile& index, const StoredFilePlace& place, FolderFiles& files,
                      const std::function<void(const CacheEntry&)>& visit) {
    const std::vector<ProfileFile::Entry>& entries = index.SectionEntries("Cache");
    constexpr size_t kAhead = 16;  // a power of two; entries are prefetched half of it apart
    std::array<std::string, kAhead> names;  // the stored names of the keys under way
    std::string path;
    const auto nameAt = [&](size_t i) -> std::string& { return names[i % kAhead]; };
    for (size_t i = 0; i < entries.size() + kAhead; ++i) {
        if (i >= kAhead) {
            const ProfileFile::Entry& entry = entries[i - kAhead];
            if (const std::string& name = nameAt(i - kAhead); !name.empty()) {
                if (const std::optional<std::string_view> found = files.FindFile(name)) {
                    path.assign(place.folder).append(*found);
                    visit({entry.key, entry.value, path});
                }
            }
        }
        if (i < entries.size()) {
            std::string& name = nameAt(i);
            name.clear();  // empty: a key that names no stored file
            if (CanNameStoredFile(entries[i].key)) {
                name.assign(place.namePrefix).append(entries[i].key).append(kStoredExtension);
                files.PrefetchSlot(name);
            }
        }
        if (i >= kAhead / 2 && i - kAhead / 2 < entries.size())
            files.PrefetchEntry(nameAt(i - kAhead / 2));
    }
}

}  // namespace

CacheCatalog ReadCacheCatalog(const std::string& indexPath, const std::string& cacheDir,
                              UnreadableIndex unreadable) {
    CacheCatalog catalog;
    CacheCatalog::Data& data = *catalog.data_;
    const StoredFilePlace place(cacheDir);
    PendingListing listing(place.folder);
    data.index = ReadIndex(indexPath, unreadable);
    const std::unique_ptr<FolderFiles> files = listing.Take();
    std::vector<size_t> pathEnds;  // where each entry's path ends in data.paths
    // The paths' block grows with what is found, never ahead of it: a long cache path times
    // every key of a large index would be more than the whole index.
    VisitCachedFiles(data.index, place, *files, [&](const CacheEntry& entry) {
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
    const StoredFilePlace place(cacheDir);
    PendingListing listing(place.folder);
    const ProfileFile index = ReadIndex(indexPath, unreadable);
    VisitCachedFiles(index, place, *listing.Take(), visit);
}

}  // namespace varnhold
