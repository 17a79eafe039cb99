#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/folder_files.h"
#include "platform/profile/profile_file.h"
#include "platform/threads/beside_thread.h"

namespace varnhold {

// How an index key names its stored file: the key, then the stored files' extension (".uxx").
// With `guidSuffix`, a key of a GUID and a number ("41DC369D43B02F6411CE75B26A5C4022-1", as the
// later games of the family write their index) names the GUID's file first, and its own name
// only when the GUID's is missing. Each game's comes from its description (StoredFileNamingOf).
struct StoredFileNaming {
    std::string extension;
    bool guidSuffix = false;
};

// Finds the stored file of each key of an index (the folder's prefix + key + extension). The
// cache folder is listed on a thread of its own while the caller reads the index; once the
// caller hands over the keys, each name the listing meets is matched against them as it comes,
// so that by the time the folder has been read every key has its answer. Reading the folder is
// the larger part of the work for a large cache, and the caller can prepare its own work on the
// entries meanwhile (NameIfThere). Where no thread can be started, all of it is done on the
// caller's.
class StoredFileLookup {
public:
    // Starts listing `folder` (ending in a path separator; "" for the current folder).
    StoredFileLookup(std::string folder, std::string namePrefix, StoredFileNaming naming);
    ~StoredFileLookup();
    StoredFileLookup(const StoredFileLookup&) = delete;
    StoredFileLookup& operator=(const StoredFileLookup&) = delete;

    // Hands over the keys to look up, once; they must outlive the lookup. Makes the table the
    // listing's names are matched against, on the caller's thread.
    void Start(const ProfileFile::Entries& entries);
    // Whether every key has its answer, so that Find no longer waits. Does not wait itself.
    bool Answered();
    // Waits until every key has its answer. Raises what the thread raised.
    void AwaitAnswers();
    // Takes a share of the thread's work, when there is one to take: the names listed before
    // the keys came, matched here rather than holding up the listing. Does not wait for the
    // thread. AwaitAnswers and Settle do it first; a caller preparing its work can call it now
    // and then, as it is cheap when there is nothing to take.
    void Help();
    // The name (in the folder) the stored file of entry i has when it is there under the name
    // its key makes; false when the key cannot name a stored file. Does not wait.
    bool NameIfThere(size_t i, std::string& name) const;
    // The name (in the folder) of the stored file of entry i, or nullopt when it has none:
    // exactly the key's name first, then without regard to case, as FolderFiles::FindFile (for
    // a GUID and a number under `guidSuffix`, the GUID's name so, then the key's).
    // Asked for i = 0, 1, 2, ... in turn; waits for the folder to be read. Raises what the
    // thread raised.
    std::optional<std::string_view> Find(size_t i);
    // After AwaitAnswers: how many entries were found under exactly the names their keys make,
    // the least number of entries Find will answer.
    size_t FoundAsNamedCount() const { return matched_; }
    // After AwaitAnswers: whether entry i was found under exactly the name NameIfThere gives.
    bool FoundAsNamed(size_t i) const;
    // Waits until every key has its answer, then gives back the folder's listing and the keys'
    // table when no key can need them again (each found under its exact name, or naming no
    // stored file), so that a caller about to copy every entry does not hold both at once.
    // Find answers as before.
    void Settle();

private:
    void Run();  // the thread: lists the folder, matching names once the keys are there
    std::exception_ptr List();
    void IndexKeys();
    // The keys by the hash of the name each makes, open addressing; several keys may make one
    // name (GUIDs with different numbers). Eight bytes a slot, as the window reads a large index
    // with the folder's listing beside it: the entry, and what tells most other names apart
    // without reading it (the length of the key's part of the name, more bits of the hash).
    struct KeySlot {
        uint32_t entry = 0;  // the entry's place plus one; 0: empty
        uint16_t partSize = 0;
        uint16_t hashTag = 0;  // the hash's high bits
    };
    // The names of the listing are matched a few names behind the listing, so that the memory
    // each match reads (a slot of the keys' table, then the key's text) is on its way while
    // the names before it are matched: a large cache waits for memory once per batch of names
    // rather than twice per name.
    struct ListedName {
        FolderFiles::Id id = FolderFiles::kNone;  // kNone: a name no key can make
        uint32_t hash = 0;
    };
    // A name's slot is fetched as it is listed, its entry a third of the way, its key's text two
    // thirds of the way. Sixteen was too few for the names listed before the keys came, matched
    // one right after the other.
    static constexpr size_t kMatchBehind = 48;
    // One thread's matching: the names waiting their turn, and the keys found so far.
    struct Pipeline {
        std::array<ListedName, kMatchBehind> waiting{};
        size_t listed = 0;   // names handed to Listed
        size_t matched = 0;  // keys found under exactly the names they make
    };
    // Over the listing itself (FolderFiles) or over what it held at one moment
    // (FolderFiles::Listed), on either thread.
    template <typename Names>
    void Listed(const Names& names, FolderFiles::Id id, Pipeline& pipeline);  // one name
    template <typename Names>
    void MatchListed(const Names& names, const ListedName& listed, Pipeline& pipeline);
    // The slot a name looks at first, when it may be its key's; null otherwise.
    const KeySlot* FirstCandidate(const ListedName& listed) const;
    template <typename Names>
    void MatchRest(const Names& names, Pipeline& pipeline);  // the names still waiting
    template <typename Names>
    void MatchAllListed(const Names& names, Pipeline& pipeline);  // every name of `names`
    // The names listed before the keys came (the batch) are matched by whichever thread takes
    // them first: the caller, which has time while the folder is still being read, or the
    // thread, once it has read the folder or when the listing's block must grow (it may move,
    // and the caller reads the batch where it lies).
    enum Batch : int { kNoBatch, kBatchHanded, kBatchCallers, kBatchThreads, kBatchDone };
    bool TakeBatch(Batch by);
    size_t MatchBatch();  // by whoever took it; how many keys it found
    // The thread's: takes the batch if it is still there, else awaits it.
    void SettleBatch() noexcept;
    void Answer();  // the thread's end: every key has its answer, told to the caller

    // The stored file's name the key names first (prefix, key or its GUID, extension); false
    // when the key cannot name a stored file.
    bool PrimaryName(std::string_view key, std::string& name) const;
    std::string_view KeyPart(std::string_view key) const;  // the key, or its GUID

    const std::string folder_;
    const std::string namePrefix_;
    const StoredFileNaming naming_;
    std::unique_ptr<FolderFiles> files_;
    const ProfileFile::Entries* entries_ = nullptr;
    std::vector<KeySlot, LargeBlockAllocator<KeySlot>> keys_;
    std::vector<FolderFiles::Id> found_;  // per entry: the exact name's id, or kNone
    size_t named_ = 0;                    // keys that can name a stored file
    size_t matched_ = 0;     // of those, found under their exact name: told once all are answered
    bool matching_ = false;  // the thread's: the keys are there, so names are matched as listed
    Pipeline pipeline_;      // the thread's
    std::atomic<int> batch_{kNoBatch};
    std::optional<FolderFiles::Listed> batchNames_;  // set before batch_ is kBatchHanded
    size_t callerMatched_ = 0;                       // the caller's, before kBatchDone
    std::exception_ptr batchError_;                  // what the caller's matching raised
    std::exception_ptr matchError_;                  // what the thread's raised while listing

    bool threaded_ = false;               // set before the thread starts, then never changed
    std::atomic<bool> keysReady_{false};  // set once keys_ and found_ are made
    std::atomic<bool> answered_{false};   // every key has its answer: the thread is done
    std::mutex mutex_;                    // guards what follows, up to the thread
    std::condition_variable changed_;
    bool started_ = false;
    bool stopping_ = false;
    std::exception_ptr error_;

    std::string name_;  // the caller's scratch
    std::unique_ptr<BesideThread> thread_;
};

}  // namespace varnhold
