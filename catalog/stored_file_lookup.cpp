#include "catalog/stored_file_lookup.h"

#include <cstring>
#include <system_error>
#include <utility>

#include "platform/files/file_system.h"
#include "platform/text/name_hash.h"

namespace varnhold {

namespace {

constexpr size_t kGuidDigits = 32;

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The GUID of a key "GUID-N": 32 hex digits, "-", one or more decimal digits; "" otherwise.
std::string_view GuidOfSuffixedKey(std::string_view key) {
    if (key.size() < kGuidDigits + 2 || key[kGuidDigits] != '-')
        return {};
    for (size_t i = 0; i < kGuidDigits; ++i) {
        if (!IsHexDigit(key[i]))
            return {};
    }
    for (size_t i = kGuidDigits + 1; i < key.size(); ++i) {
        if (key[i] < '0' || key[i] > '9')
            return {};
    }
    return key.substr(0, kGuidDigits);
}

// A key is joined to the cache folder as it stands, so one that could step out of that folder
// (a path separator in it) names no stored file.
bool CanNameStoredFile(std::string_view key) {
    // A memchr for each byte that may not be there: find_first_of asks memchr once per byte.
    if (std::memchr(key.data(), '\0', key.size()) != nullptr)
        return false;
    for (const char separator : kPathSeparators) {
        if (std::memchr(key.data(), separator, key.size()) != nullptr)
            return false;
    }
    return true;
}

// Whether the bytes at `at` are those of `text`: a short text such as a key or an extension,
// compared in place, eight bytes at a time, without a call to memcmp for each name listed.
bool SameBytes(const char* at, std::string_view text) {
    size_t i = 0;
    for (; i + sizeof(uint64_t) <= text.size(); i += sizeof(uint64_t)) {
        uint64_t a = 0;
        uint64_t b = 0;
        std::memcpy(&a, at + i, sizeof a);
        std::memcpy(&b, text.data() + i, sizeof b);
        if (a != b)
            return false;
    }
    for (; i < text.size(); ++i) {
        if (at[i] != text[i])
            return false;
    }
    return true;
}

// Longer names are in no folder: no file system takes names of more than 255 bytes.
constexpr size_t kLongestName = 1024;

uint16_t HashTag(uint32_t hash) {
    return static_cast<uint16_t>(hash >> 16);
}

// A power of two at least twice `count`, so that probes stay short.
size_t TableSizeFor(size_t count) {
    size_t size = 16;
    while (size < 2 * count)
        size *= 2;
    return size;
}

}  // namespace

StoredFileLookup::StoredFileLookup(std::string folder, std::string namePrefix,
                                   StoredFileNaming naming)
    : folder_(std::move(folder)), namePrefix_(std::move(namePrefix)), naming_(std::move(naming)) {
    threaded_ = true;  // before the thread starts: it reads this too
    try {
        thread_ = std::make_unique<BesideThread>([this] { Run(); });
    } catch (const std::system_error&) {
        threaded_ = false;
        error_ = List();  // no thread: everything on the caller's, the matching in Start
    }
}

StoredFileLookup::~StoredFileLookup() {
    if (!threaded_)
        return;
    {
        // Keys never handed over (the index could not be read): the thread ends unasked. Keys
        // no longer wanted (the caller stopped early): it ends once the folder is read.
        const std::lock_guard lock(mutex_);
        started_ = true;
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.reset();
}

std::exception_ptr StoredFileLookup::List() {
    try {
        // Names met once the keys are there are matched at once. Those met before, this one
        // too, are left as a batch to whichever thread takes them first (TakeBatch).
        files_ = std::make_unique<FolderFiles>(
            folder_.empty() ? "./" : folder_, [this](const FolderFiles& files, FolderFiles::Id id) {
                // Nothing may be thrown from here while the caller may be reading the batch: the
                // listing would end, and its block go, from under it. A failure is told once
                // the folder has been read.
                try {
                    if (matching_ && !matchError_) {
                        Listed(files, id, pipeline_);
                    } else if (!matching_ && keysReady_.load(std::memory_order_acquire)) {
                        matching_ = true;
                        batchNames_.emplace(files.ListedSoFar());
                        batch_.store(kBatchHanded, std::memory_order_release);
                    }
                } catch (...) {
                    matchError_ = std::current_exception();
                }
                // The next name could make the block move from under the batch.
                if (matching_ && files.RoomLeft() < FolderFiles::kLongestEntry)
                    SettleBatch();
            });
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

void StoredFileLookup::IndexKeys() {
    const ProfileFile::Entries& entries = *entries_;
    found_.assign(entries.size(), FolderFiles::kNone);
    keys_.assign(TableSizeFor(entries.size()), KeySlot{});
    const size_t mask = keys_.size() - 1;
    // Each key goes into a slot far from the last one's: the slots are fetched some keys ahead,
    // as the matching does, so that filling the table waits for memory once per batch of keys.
    struct Named {
        size_t entry = 0;
        uint32_t hash = 0;
    };
    std::array<Named, kMatchBehind> ahead{};
    size_t count = 0;  // keys hashed so far
    const auto insert = [&](const Named& named) {
        const std::string_view part = KeyPart(entries[named.entry].key);
        size_t slot = named.hash & mask;
        while (keys_[slot].entry != 0)
            slot = (slot + 1) & mask;
        keys_[slot] = KeySlot{static_cast<uint32_t>(named.entry + 1),
                              static_cast<uint16_t>(part.size()), HashTag(named.hash)};
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!PrimaryName(entries[i].key, name_))
            continue;
        ++named_;
        if (name_.size() > kLongestName)
            continue;  // no folder lists it: a miss, looked up again by Find
        Named& next = ahead[count % kMatchBehind];
        if (count >= kMatchBehind)
            insert(next);
        next = Named{i, NameHash(name_)};
        __builtin_prefetch(&keys_[next.hash & mask], 1);
        ++count;
    }
    for (size_t i = count > kMatchBehind ? count - kMatchBehind : 0; i < count; ++i)
        insert(ahead[i % kMatchBehind]);
}

void StoredFileLookup::Start(const ProfileFile::Entries& entries) {
    entries_ = &entries;
    IndexKeys();
    if (!threaded_) {
        started_ = true;
        if (!error_ && files_) {
            MatchAllListed(*files_, pipeline_);
            MatchRest(*files_, pipeline_);
        }
        Answer();
        return;
    }
    keysReady_.store(true, std::memory_order_release);
    {
        const std::lock_guard lock(mutex_);
        started_ = true;
    }
    changed_.notify_all();
}

void StoredFileLookup::Run() {
    const std::exception_ptr listError = List();
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return started_; });
        if (listError || entries_ == nullptr || stopping_) {
            error_ = listError;
            answered_.store(true, std::memory_order_release);
            changed_.notify_all();
            return;
        }
    }
    std::exception_ptr error;
    try {
        if (matching_) {
            SettleBatch();
            error = batchError_ ? batchError_ : matchError_;
        } else {
            MatchAllListed(*files_, pipeline_);  // the keys came after the last name was listed
        }
        MatchRest(*files_, pipeline_);
    } catch (...) {
        error = std::current_exception();
    }
    {
        const std::lock_guard lock(mutex_);
        if (error)
            error_ = error;
    }
    Answer();
}

bool StoredFileLookup::TakeBatch(Batch by) {
    int handed = kBatchHanded;
    return batch_.load(std::memory_order_acquire) == kBatchHanded &&
           batch_.compare_exchange_strong(handed, by, std::memory_order_acq_rel);
}

size_t StoredFileLookup::MatchBatch() {
    Pipeline batch;
    MatchAllListed(*batchNames_, batch);
    MatchRest(*batchNames_, batch);
    return batch.matched;
}

void StoredFileLookup::SettleBatch() noexcept {
    if (TakeBatch(kBatchThreads)) {
        try {
            pipeline_.matched += MatchBatch();
        } catch (...) {
            matchError_ = std::current_exception();
        }
        batch_.store(kBatchDone, std::memory_order_release);
        return;
    }
    while (batch_.load(std::memory_order_acquire) == kBatchCallers)
        batch_.wait(kBatchCallers, std::memory_order_acquire);
}

void StoredFileLookup::Help() {
    if (!threaded_ || !TakeBatch(kBatchCallers))
        return;
    try {
        callerMatched_ = MatchBatch();
    } catch (...) {
        batchError_ = std::current_exception();
    }
    batch_.store(kBatchDone, std::memory_order_release);
    batch_.notify_all();
}

void StoredFileLookup::Answer() {
    matched_ = pipeline_.matched + callerMatched_;
    // Every answer is in found_: the table was only for matching.
    std::vector<KeySlot, LargeBlockAllocator<KeySlot>>().swap(keys_);
    if (!threaded_) {
        answered_.store(true, std::memory_order_release);
        return;
    }
    const std::lock_guard lock(mutex_);
    answered_.store(true, std::memory_order_release);
    changed_.notify_all();
}

std::string_view StoredFileLookup::KeyPart(std::string_view key) const {
    const std::string_view guid = naming_.guidSuffix ? GuidOfSuffixedKey(key) : std::string_view();
    return guid.empty() ? key : guid;
}

template <typename Names>
void StoredFileLookup::Listed(const Names& names, FolderFiles::Id id, Pipeline& pipeline) {
    const size_t mask = keys_.size() - 1;
    std::array<ListedName, kMatchBehind>& waiting = pipeline.waiting;
    const size_t listed = pipeline.listed;
    ListedName& slot = waiting[listed % kMatchBehind];
    if (listed >= kMatchBehind)
        MatchListed(names, slot, pipeline);  // the oldest waiting, whose place this one takes
    slot = ListedName{};
    const std::string_view name = names.NameOf(id);
    if (name.size() > namePrefix_.size() + naming_.extension.size() && !keys_.empty() &&
        SameBytes(name.data(), namePrefix_) &&
        SameBytes(name.data() + name.size() - naming_.extension.size(), naming_.extension)) {
        slot = ListedName{id, NameHash(name)};
        __builtin_prefetch(&keys_[slot.hash & mask]);
    }
    // Names listed earlier have their slot, then their entry, in memory by now: what each leads
    // to is fetched next.
    constexpr size_t kThird = kMatchBehind / 3;
    if (listed >= kThird) {
        const ListedName& earlier = waiting[(listed - kThird) % kMatchBehind];
        if (const KeySlot* key = FirstCandidate(earlier))
            __builtin_prefetch(&(*entries_)[key->entry - 1]);
    }
    if (listed >= 2 * kThird) {
        const ListedName& earlier = waiting[(listed - 2 * kThird) % kMatchBehind];
        if (const KeySlot* key = FirstCandidate(earlier))
            __builtin_prefetch((*entries_)[key->entry - 1].key.data());
    }
    ++pipeline.listed;
}

const StoredFileLookup::KeySlot* StoredFileLookup::FirstCandidate(const ListedName& listed) const {
    if (listed.id == FolderFiles::kNone)
        return nullptr;
    const KeySlot& key = keys_[listed.hash & (keys_.size() - 1)];
    return key.entry != 0 && key.hashTag == HashTag(listed.hash) ? &key : nullptr;
}

template <typename Names>
void StoredFileLookup::MatchListed(const Names& names, const ListedName& listed,
                                   Pipeline& pipeline) {
    if (listed.id == FolderFiles::kNone)
        return;
    const std::string_view name = names.NameOf(listed.id);
    const std::string_view part = name.substr(
        namePrefix_.size(), name.size() - namePrefix_.size() - naming_.extension.size());
    const uint16_t tag = HashTag(listed.hash);
    const size_t mask = keys_.size() - 1;
    std::optional<bool> isFile;  // asked once, and only of a name some key makes
    for (size_t slot = listed.hash & mask; keys_[slot].entry != 0; slot = (slot + 1) & mask) {
        const KeySlot& key = keys_[slot];
        if (key.hashTag != tag || key.partSize != part.size() ||
            !SameBytes((*entries_)[key.entry - 1].key.data(), part))
            continue;
        if (!isFile)
            isFile = names.IsFile(listed.id);
        if (!*isFile)
            return;
        found_[key.entry - 1] = listed.id;
        ++pipeline.matched;
    }
}

template <typename Names>
void StoredFileLookup::MatchRest(const Names& names, Pipeline& pipeline) {
    const size_t listed = pipeline.listed;
    for (size_t i = listed > kMatchBehind ? listed - kMatchBehind : 0; i < listed; ++i)
        MatchListed(names, pipeline.waiting[i % kMatchBehind], pipeline);
    pipeline.listed = 0;
}

template <typename Names>
void StoredFileLookup::MatchAllListed(const Names& names, Pipeline& pipeline) {
    for (FolderFiles::Id id = names.First(); id != FolderFiles::kNone; id = names.Next(id))
        Listed(names, id, pipeline);
}

bool StoredFileLookup::Answered() {
    return answered_.load(std::memory_order_acquire);
}

bool StoredFileLookup::NameIfThere(size_t i, std::string& name) const {
    return PrimaryName((*entries_)[i].key, name);
}

void StoredFileLookup::AwaitAnswers() {
    Help();
    if (!answered_.load(std::memory_order_acquire)) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return answered_.load(std::memory_order_relaxed); });
    }
    if (error_)
        std::rethrow_exception(error_);
}

std::optional<std::string_view> StoredFileLookup::Find(size_t i) {
    AwaitAnswers();
    const std::string_view key = (*entries_)[i].key;
    if (!PrimaryName(key, name_))
        return std::nullopt;
    // Found under exactly the name the key makes: that name, made again from the key, which is
    // read in order, rather than read back from the listing at random (a cache miss a key).
    if (found_[i] != FolderFiles::kNone)
        return std::string_view(name_);
    // Not under its exact name: in another letter case, or the folder could not be listed.
    if (std::optional<std::string_view> found = files_->FindFile(name_))
        return found;
    if (name_.size() == namePrefix_.size() + key.size() + naming_.extension.size())
        return std::nullopt;  // the key's own name, looked for already
    name_.assign(namePrefix_).append(key).append(naming_.extension);
    return files_->FindFile(name_);
}

bool StoredFileLookup::FoundAsNamed(size_t i) const {
    return found_[i] != FolderFiles::kNone;
}

void StoredFileLookup::Settle() {
    if (entries_ == nullptr)
        return;
    // Once every key has its answer the thread reads the listing no more: it ends there.
    Help();
    if (threaded_ && !answered_.load(std::memory_order_acquire)) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return answered_.load(std::memory_order_relaxed); });
    }
    // Only keys not found under their own names need the listing again.
    if (!error_ && matched_ == named_)
        files_.reset();
}

bool StoredFileLookup::PrimaryName(std::string_view key, std::string& name) const {
    if (!CanNameStoredFile(key))
        return false;
    name.assign(namePrefix_).append(KeyPart(key)).append(naming_.extension);
    return true;
}

}  // namespace varnhold
