#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/files/folder_files.h"
#include "platform/profile/profile_file.h"

namespace varnhold {

// How an index key names its stored file: the key, then the stored files' extension (".uxx").
// With `guidSuffix`, a key of a GUID and a number ("41DC369D43B02F6411CE75B26A5C4022-1", as the
// later games of the family write their index) names the GUID's file first, and its own name
// only when the GUID's is missing. Each game's comes from its description (StoredFileNamingOf).
struct StoredFileNaming {
    std::string extension;
    bool guidSuffix = false;
};

// Finds the stored file of each key of an index (the folder's prefix + key + extension), on a
// thread of its own: it lists the cache folder while the caller reads the index, then looks up
// the keys in index order while the caller hands over the entries found so far. The listing,
// the index and the lookups are about a third of the work each for a large cache, and the
// machine has more than one core. Where no thread can be started, all of it is done on the
// caller's.
class StoredFileLookup {
public:
    // Starts listing `folder` (ending in a path separator; "" for the current folder).
    StoredFileLookup(std::string folder, std::string namePrefix, StoredFileNaming naming);
    ~StoredFileLookup();
    StoredFileLookup(const StoredFileLookup&) = delete;
    StoredFileLookup& operator=(const StoredFileLookup&) = delete;

    // Hands over the keys to look up, once; they must outlive the lookup.
    void Start(const ProfileFile::Entries& entries);
    // The name (in the folder) of the stored file of entry i, or nullopt when it has none:
    // exactly the key's name first, then without regard to case, as FolderFiles::FindFile (for
    // a GUID and a number under `guidSuffix`, the GUID's name so, then the key's).
    // Asked for i = 0, 1, 2, ... in turn; waits for the thread where it is behind. Raises what
    // the thread raised.
    std::optional<std::string_view> Find(size_t i);
    // Waits until every key has been looked up, then gives back the folder's listing when no
    // key can need it again (each found under its exact name, or naming no stored file), so that
    // a caller about to copy every entry does not hold both at once. Find answers as before.
    void Settle();

private:
    void Run();  // the thread: lists the folder, waits for the keys, looks them up
    std::exception_ptr List();
    void LookUpAll();
    bool Publish(size_t done);  // false: the caller wants no more

    // The stored file's name the key names first (prefix, key or its GUID, extension); false
    // when the key cannot name a stored file.
    bool PrimaryName(std::string_view key, std::string& name) const;

    const std::string folder_;
    const std::string namePrefix_;
    const StoredFileNaming naming_;
    std::unique_ptr<FolderFiles> files_;
    const ProfileFile::Entries* entries_ = nullptr;
    std::vector<FolderFiles::Id> found_;  // per entry: the exact name's id, or kNone
    size_t misses_ = 0;  // keys that name a stored file not found under its exact name

    bool threaded_ = false;  // set before the thread starts, then never changed
    std::mutex mutex_;       // guards what follows, up to the thread
    std::condition_variable changed_;
    bool started_ = false;
    bool stopping_ = false;
    size_t done_ = 0;     // entries looked up so far
    bool ended_ = false;  // the thread will not look at the listing again
    std::exception_ptr error_;

    size_t seen_ = 0;   // done_ as the caller last saw it
    std::string name_;  // the caller's scratch
    std::thread thread_;
};

}  // namespace varnhold
