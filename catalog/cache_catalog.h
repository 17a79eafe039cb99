#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/stored_file_lookup.h"
#include "game/cache_folder.h"
#include "game/game_install.h"
#include "platform/profile/profile_file.h"

namespace varnhold {

// One cached file that is present: its key in the index, its real name, and its stored file.
// Views into the catalog that holds it, valid while that catalog lives.
struct CacheEntry {
    std::string_view StoredName;
    std::string_view FileName;
    std::string_view StoredPath;
};

// What the readers below do with an index that is missing or cannot be read. varnhold-cli must
// say what is wrong (Throws). The window says nothing of a missing index, as a game folder
// need not have one, but tells why one that is there cannot be read (ThrowsUnlessMissing).
enum class UnreadableIndex { GivesNoEntries, Throws, ThrowsUnlessMissing };

// Thrown under UnreadableIndex::Throws and ThrowsUnlessMissing: "cannot read PATH: REASON".
class CacheIndexError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How a game's stored files are named: its cache extension, and whether its index keys may be
// GUID-numbered (GameDescription::numberedIndexKeys; always for a game only its ini describes).
StoredFileNaming StoredFileNamingOf(const GameInstall& install);

class CacheCatalog;
CacheCatalog ReadCacheCatalog(const std::string& indexPath, const std::string& cacheDir,
                              const StoredFileNaming& naming, UnreadableIndex unreadable);

// The cached files that are present, in index order. The index's text and the stored files'
// paths are kept in a few large blocks: a cache of 100,000 files costs a handful of
// allocations rather than three strings a file, and reads close to the speed of the disk.
class CacheCatalog {
public:
    using const_iterator = std::vector<CacheEntry>::const_iterator;
    const_iterator begin() const { return data_->entries.begin(); }
    const_iterator end() const { return data_->entries.end(); }
    size_t size() const { return data_->entries.size(); }
    bool empty() const { return data_->entries.empty(); }
    const CacheEntry& operator[](size_t i) const { return data_->entries[i]; }

private:
    friend CacheCatalog ReadCacheCatalog(const std::string&, const std::string&,
                                         const StoredFileNaming&, UnreadableIndex);
    struct Data {
        ProfileFile index;
        std::string paths;
        std::vector<CacheEntry> entries;
    };
    std::unique_ptr<Data> data_ = std::make_unique<Data>();  // moves keep every view valid
};

// The entries of the index's section "Cache" in index order, keeping only keys whose stored
// file (cacheDir + key + the extension, as `naming` says) exists. A stored file is looked up under
// its exact name first, then without regard to case; the cache folder is read once per call, in one
// pass, and every key is answered from that listing. A missing, unreadable or empty index, or one
// without the section, gives no entries (or, as `unreadable` says, a missing or unreadable one
// throws CacheIndexError).
CacheCatalog ReadCacheCatalog(const std::string& indexPath, const std::string& cacheDir,
                              const StoredFileNaming& naming,
                              UnreadableIndex unreadable = UnreadableIndex::GivesNoEntries);

// The same entries, handed one at a time to `visit` as they are found, for a caller that keeps
// its own copy of each or writes each out: nothing but the index and the listing of the cache
// folder is held meanwhile, however long the paths. The entry's views last only for the call.
void ForEachCachedFile(const std::string& indexPath, const std::string& cacheDir,
                       const StoredFileNaming& naming,
                       const std::function<void(const CacheEntry&)>& visit,
                       UnreadableIndex unreadable = UnreadableIndex::GivesNoEntries);

// What a caller keeping every entry can make room for before the first one comes: no more
// entries than this, and no more bytes of file names.
struct CacheEntryBounds {
    size_t entries = 0;
    size_t fileNameBytes = 0;
};
// ForEachCachedFile, telling `expect` the bounds once, before the first entry.
void ForEachCachedFile(const std::string& indexPath, const std::string& cacheDir,
                       const StoredFileNaming& naming,
                       const std::function<void(const CacheEntryBounds&)>& expect,
                       const std::function<void(const CacheEntry&)>& visit,
                       UnreadableIndex unreadable = UnreadableIndex::GivesNoEntries);

// ForEachCachedFile for a caller whose work on an entry can be done before it is known whether
// its stored file is there, as a listing's lines can: while the cache folder is still being
// read, `prepare` is handed the entries that can name a stored file, in index order, each with
// its place in the index and the path its stored file has when it is there under exactly the
// name its key makes; it returns false to take no more (that entry not taken). Then, in index
// order, each entry found is told: to `prepared`, by its place alone, when `prepare` took it
// with that same path; otherwise to `visit`.
using PrepareCachedFile = std::function<bool(size_t place, const CacheEntry& entry)>;
using FoundAsPrepared = std::function<void(size_t place)>;
using VisitPreparedFile = std::function<void(size_t place, const CacheEntry& entry)>;
void ForEachCachedFile(const std::string& indexPath, const std::string& cacheDir,
                       const StoredFileNaming& naming, const PrepareCachedFile& prepare,
                       const FoundAsPrepared& prepared, const VisitPreparedFile& visit,
                       UnreadableIndex unreadable = UnreadableIndex::GivesNoEntries);

}  // namespace varnhold
