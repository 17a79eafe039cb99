#include "catalog/cache_catalog.h"

#include <optional>

#include "catalog/stored_file_lookup.h"
#include "platform/files/file_system.h"
#include "platform/profile/profile_file.h"

namespace varnhold {

namespace {

ProfileFile ReadIndex(const std::string& indexPath, UnreadableIndex unreadable) {
    std::string problem;
    std::optional<ProfileFile> index = ProfileFile::Load(indexPath, problem);
    if (index)
        return std::move(*index);
    // Anything at the path, even a link leading nowhere, is an index that cannot be read.
    const bool missing = !EntryExists(indexPath);
    if (unreadable == UnreadableIndex::Throws ||
        (unreadable == UnreadableIndex::ThrowsUnlessMissing && !missing))
        throw CacheIndexError("cannot read " + indexPath + ": " + problem);
    return ProfileFile();
}

// Where the stored file of key K lies: cacheDir + K + the stored files' extension, that is the
// folder up to the last path separator, and a start of the name (usually none).
struct StoredFilePlace {
    std::string folder;
    std::string namePrefix;

    explicit StoredFilePlace(const std::string& cacheDir) {
        const size_t cut = cacheDir.find_last_of(kPathSeparators) + 1;  // 0 when there is none
        folder = cacheDir.substr(0, cut);
        namePrefix = cacheDir.substr(cut);
    }
};

// What is done with each entry: its work prepared while the folder is read, then told as found.
struct EntryVisitor {
    PrepareCachedFile prepare;
    FoundAsPrepared prepared;
    VisitPreparedFile visit;
    // Told, before the first entry, how many at least will be visited.
    std::function<void(size_t least)> answered = nullptr;
};

// Hands over the entries of the index's section "Cache" that have a stored file, in index order;
// with `settleFirst`, only once every key has been looked up and the listing given back. With
// `prepare`, the entries are first offered to it while the folder is still being read.
void VisitCachedFiles(const ProfileFile& index, const StoredFilePlace& place,
                      StoredFileLookup& lookup, const EntryVisitor& visitor,
                      bool settleFirst = false) {
    const ProfileFile::Entries& entries = index.SectionEntries("Cache");
    lookup.Start(entries);
    std::string path;
    size_t prepared = 0;  // entries offered to `prepare` and taken
    if (visitor.prepare) {
        // The lookup is asked now and then, not for every entry: it takes a lock-free read,
        // but the entries are many. It may have work to hand over by then.
        constexpr size_t kAskEvery = 64;
        std::string name;
        for (; prepared < entries.size(); ++prepared) {
            if (prepared % kAskEvery == 0) {
                lookup.Help();
                if (lookup.Answered())
                    break;
            }
            if (!lookup.NameIfThere(prepared, name))
                continue;
            path.assign(place.folder).append(name);
            if (!visitor.prepare(prepared, {entries[prepared].key, entries[prepared].value, path}))
                break;
        }
    }
    if (settleFirst)
        lookup.Settle();
    if (!entries.empty() && (prepared > 0 || visitor.answered)) {
        lookup.AwaitAnswers();  // before FoundAsNamed
        if (visitor.answered)
            visitor.answered(lookup.FoundAsNamedCount());
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i < prepared && lookup.FoundAsNamed(i)) {
            visitor.prepared(i);
        } else if (const std::optional<std::string_view> found = lookup.Find(i)) {
            path.assign(place.folder).append(*found);
            visitor.visit(i, {entries[i].key, entries[i].value, path});
        }
    }
}

// The entries alone, for callers that do not prepare.
EntryVisitor EntriesOnly(const std::function<void(const CacheEntry&)>& visit) {
    return {nullptr, nullptr, [&visit](size_t, const CacheEntry& entry) { visit(entry); }};
}

// Reads the index into `index`, which outlives the lookup (it reads the keys until it ends), and
// visits its cached files.
void ReadAndVisit(const std::string& indexPath, const std::string& cacheDir,
                  const StoredFileNaming& naming, ProfileFile& index,
                  const std::function<void(const CacheEntryBounds&)>& expect,
                  const EntryVisitor& visitor, UnreadableIndex unreadable) {
    const StoredFilePlace place(cacheDir);
    StoredFileLookup lookup(place.folder, place.namePrefix, naming);
    index = ReadIndex(indexPath, unreadable);
    // Only the entries are walked from here on: the reader's tables for finding a key go before
    // the lookup makes its own, and before a caller keeping every entry fills its copy.
    index.DropKeyIndexes();
    if (expect) {
        CacheEntryBounds bounds;
        for (const ProfileFile::Entry& entry : index.SectionEntries("Cache")) {
            ++bounds.entries;
            bounds.fileNameBytes += entry.value.size();
        }
        expect(bounds);
    }
    VisitCachedFiles(index, place, lookup, visitor, expect != nullptr);
}

}  // namespace

StoredFileNaming StoredFileNamingOf(const GameInstall& install) {
    // A game only its own ini describes is of the later kind, whose keys may carry a number.
    const bool numbered = install.game == nullptr || install.game->numberedIndexKeys;
    return StoredFileNaming{install.cacheExtension, numbered};
}

CacheCatalog ReadCacheCatalog(const std::string& indexPath, const std::string& cacheDir,
                              const StoredFileNaming& naming, UnreadableIndex unreadable) {
    CacheCatalog catalog;
    CacheCatalog::Data& data = *catalog.data_;
    std::vector<size_t> pathEnds;  // where each entry's path ends in data.paths
    // The paths' block grows with what is found, never ahead of it: a long cache path times
    // every key of a large index would be more than the whole index.
    const std::function<void(const CacheEntry&)> keep = [&](const CacheEntry& entry) {
        data.paths += entry.StoredPath;
        pathEnds.push_back(data.paths.size());
        data.entries.push_back({entry.StoredName, entry.FileName, {}});
    };
    EntryVisitor visitor = EntriesOnly(keep);
    // Every answer comes at once, when the folder has been read: room is made for what was found
    // under the keys' own names then (each path the cache folder's and a 32-digit key with its
    // extension, about), rather than as the blocks grow.
    visitor.answered = [&](size_t least) {
        data.entries.reserve(least);
        pathEnds.reserve(least);
        data.paths.reserve(least * (cacheDir.size() + 40));
    };
    ReadAndVisit(indexPath, cacheDir, naming, data.index, nullptr, visitor, unreadable);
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
                       const StoredFileNaming& naming,
                       const std::function<void(const CacheEntry&)>& visit,
                       UnreadableIndex unreadable) {
    ProfileFile index;
    ReadAndVisit(indexPath, cacheDir, naming, index, nullptr, EntriesOnly(visit), unreadable);
}

void ForEachCachedFile(const std::string& indexPath, const std::string& cacheDir,
                       const StoredFileNaming& naming,
                       const std::function<void(const CacheEntryBounds&)>& expect,
                       const std::function<void(const CacheEntry&)>& visit,
                       UnreadableIndex unreadable) {
    ProfileFile index;
    ReadAndVisit(indexPath, cacheDir, naming, index, expect, EntriesOnly(visit), unreadable);
}

void ForEachCachedFile(const std::string& indexPath, const std::string& cacheDir,
                       const StoredFileNaming& naming, const PrepareCachedFile& prepare,
                       const FoundAsPrepared& prepared, const VisitPreparedFile& visit,
                       UnreadableIndex unreadable) {
    ProfileFile index;
    ReadAndVisit(indexPath, cacheDir, naming, index, nullptr, {prepare, prepared, visit},
                 unreadable);
}

}  // namespace varnhold
