#include "catalog/stored_file_lookup.h"

#include <array>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/files/file_system.h"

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

// Lookups are handed to the caller in batches of this many: a lock per batch, not per key.
constexpr size_t kBatch = 2048;

}  // namespace

StoredFileLookup::StoredFileLookup(std::string folder, std::string namePrefix,
                                   StoredFileNaming naming)
    : folder_(std::move(folder)), namePrefix_(std::move(namePrefix)), naming_(std::move(naming)) {
    threaded_ = true;  // before the thread starts: it reads this too
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        threaded_ = false;
        error_ = List();  // no thread: everything on the caller's, the lookups in Start
    }
}

StoredFileLookup::~StoredFileLookup() {
    if (!threaded_)
        return;
    {
        // Keys never handed over (the index could not be read): the thread ends unasked. Keys
        // no longer wanted (the caller stopped early): it ends at its next batch.
        const std::lock_guard lock(mutex_);
        started_ = true;
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

std::exception_ptr StoredFileLookup::List() {
    try {
        files_ = std::make_unique<FolderFiles>(folder_.empty() ? "./" : folder_);
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

void StoredFileLookup::Start(const ProfileFile::Entries& entries) {
    if (!threaded_) {
        entries_ = &entries;
        started_ = true;
        if (!error_)
            LookUpAll();
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        entries_ = &entries;
        started_ = true;
    }
    changed_.notify_all();
}

void StoredFileLookup::Run() {
    const std::exception_ptr listError = List();
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return started_; });
        if (listError || entries_ == nullptr) {
            error_ = listError;
            done_ = entries_ ? entries_->size() : 0;
            ended_ = true;
            changed_.notify_all();
            return;
        }
    }
    std::exception_ptr error;
    try {
        LookUpAll();
    } catch (...) {
        error = std::current_exception();
    }
    const std::lock_guard lock(mutex_);
    if (error)
        error_ = error;
    ended_ = true;
    changed_.notify_all();
}

bool StoredFileLookup::Publish(size_t done) {
    if (!threaded_) {
        done_ = done;
        return true;
    }
    bool wanted = true;
    {
        const std::lock_guard lock(mutex_);
        done_ = done;
        wanted = !stopping_;
    }
    changed_.notify_all();
    return wanted;
}

// A lookup reads two places in memory far apart (a slot of the listing's table, then the entry
// it leads to); each is asked for some keys ahead, so that a large cache waits for memory once
// per batch of keys rather than twice per key.
void StoredFileLookup::LookUpAll() {
    const ProfileFile::Entries& entries = *entries_;
    const FolderFiles& files = *files_;
    found_.assign(entries.size(), FolderFiles::kNone);
    constexpr size_t kAhead = 16;  // a power of two; entries are prefetched half of it apart
    struct Pending {
        std::string name;  // empty: a key that names no stored file
        uint32_t hash = 0;
    };
    std::array<Pending, kAhead> pending;
    for (size_t i = 0; i < entries.size() + kAhead; ++i) {
        if (i >= kAhead) {
            const size_t at = i - kAhead;
            if (const Pending& key = pending[at % kAhead]; !key.name.empty()) {
                found_[at] = files.FindExactFile(key.name, key.hash);
                misses_ += found_[at] == FolderFiles::kNone ? 1 : 0;
            }
            if ((at + 1) % kBatch == 0 && !Publish(at + 1))
                return;
        }
        if (i < entries.size()) {
            Pending& key = pending[i % kAhead];
            if (PrimaryName(entries[i].key, key.name)) {
                key.hash = FolderFiles::NameHash(key.name);
                files.PrefetchSlot(key.hash);
            } else {
                key.name.clear();
            }
        }
        if (i >= kAhead / 2 && i - kAhead / 2 < entries.size()) {
            if (const Pending& key = pending[(i - kAhead / 2) % kAhead]; !key.name.empty())
                files.PrefetchEntry(key.hash);
        }
    }
    Publish(entries.size());
}

std::optional<std::string_view> StoredFileLookup::Find(size_t i) {
    if (i >= seen_) {
        std::exception_ptr error;
        if (threaded_) {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return done_ > i || error_; });
            seen_ = done_;
            error = error_;
        } else {
            seen_ = done_;
            error = error_;
        }
        if (error)
            std::rethrow_exception(error);
    }
    const std::string_view key = (*entries_)[i].key;
    if (!PrimaryName(key, name_))
        return std::nullopt;
    // Found under exactly the name the key makes: that name, made again from the key, which is
    // read in order, rather than read back from the listing at random (a cache miss a key).
    if (found_[i] != FolderFiles::kNone)
        return std::string_view(name_);
    // Not under its exact name: in another letter case, or the folder could not be listed.
    // Only the lookups of exact names run beside this, and they change nothing.
    if (std::optional<std::string_view> found = files_->FindFile(name_))
        return found;
    if (name_.size() == namePrefix_.size() + key.size() + naming_.extension.size())
        return std::nullopt;  // the key's own name, looked for already
    name_.assign(namePrefix_).append(key).append(naming_.extension);
    return files_->FindFile(name_);
}

void StoredFileLookup::Settle() {
    if (entries_ == nullptr)
        return;
    if (threaded_) {
        // Every key published is not enough: with none to look up, the thread may not even have
        // begun, and it reads the listing until it returns.
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return ended_; });
        if (error_ || done_ < entries_->size() || misses_ != 0)
            return;
    } else if (error_ || done_ < entries_->size() || misses_ != 0) {
        return;
    }
    files_.reset();
}

bool StoredFileLookup::PrimaryName(std::string_view key, std::string& name) const {
    if (!CanNameStoredFile(key))
        return false;
    const std::string_view guid = naming_.guidSuffix ? GuidOfSuffixedKey(key) : std::string_view();
    name.assign(namePrefix_).append(guid.empty() ? key : guid).append(naming_.extension);
    return true;
}

}  // namespace varnhold
