/*
 * Keeps one folder's listing as a single packed byte string and answers file lookups by exact
 * name, then by case-folded name. Each entry is a kind byte, a two-byte low-first length and the
 * name bytes. An entry's Id is its offset plus one, and Next skips the header and the name. Two
 * open-addressing tables, one of Ids by exact name and one holding a single representative per
 * folded name, are built lazily by the first lookup that needs them. IsFile trusts the recorded
 * kind and asks the filesystem only when the kind is unknown.
 */
#include "platform/files/folder_files.h"

#include <memory>

#include "platform/files/file_system.h"
#include "platform/text/name_hash.h"
#include "platform/text/text_case.h"

namespace varnhold {

namespace {

constexpr size_t kHeader = 3;  // kind, then the length in two bytes

uint32_t HashOf(std::string_view text) {
    return NameHash(text);
}

// A power of two at least twice `count`, so that probes stay short.
size_t TableSizeFor(size_t count) {
    // Example: 10 names start at 16, which is less than 20, so the size doubles to 32. 5 names
    // stay at 16.
    size_t size = 16;
    while (size < 2 * count)
        size *= 2;
    return size;
}

}  // namespace

FolderFiles::FolderFiles(const std::string& folder) : FolderFiles(folder, EntrySeen()) {}

// A folder name with an embedded NUL cannot reach the system, so ListFolder is never called for
// it.
FolderFiles::FolderFiles(const std::string& folder, const EntrySeen& seen)
    : folder_(IncludeTrailingSlash(folder)) {
    if (folder.find('\0') != std::string::npos)
        return;
    listed_ = ListFolder(seen);
}

void FolderFiles::IndexExactNames() {
    // Linear probing stops at a free slot. The table holds at least twice as many slots as names,
    // so a free slot always remains.
    exact_.assign(TableSizeFor(count_), kNone);
    const size_t mask = exact_.size() - 1;
    for (Id id = First(); id != kNone; id = Next(id)) {
        size_t slot = HashOf(NameOf(id)) & mask;
        while (exact_[slot] != kNone)
            slot = (slot + 1) & mask;
        exact_[slot] = id;
    }
}

FolderFiles::Id FolderFiles::First() const {
    return ListedSoFar().First();
}

FolderFiles::Id FolderFiles::Next(Id id) const {
    return ListedSoFar().Next(id);
}

FolderFiles::Listed FolderFiles::ListedSoFar() const {
    return Listed(names_.data(), names_.size(), &folder_);
}

FolderFiles::Id FolderFiles::Listed::First() const {
    return size_ == 0 ? kNone : 1;
}

FolderFiles::Id FolderFiles::Listed::Next(Id id) const {
    // Example: an entry at id 1 named "ab" spans 3 header bytes and 2 name bytes, so the next id
    // is 1 - 1 + 3 + 2 + 1 = 6.
    const size_t next = id - 1 + kHeader + NameOf(id).size();
    return next < size_ ? static_cast<Id>(next + 1) : kNone;
}

std::string_view FolderFiles::Listed::NameOf(Id id) const {
    const size_t start = id - 1;
    // The low byte comes first, so a name of length 300 is stored as 44 then 1.
    const size_t length = static_cast<unsigned char>(block_[start + 1]) |
                          static_cast<size_t>(static_cast<unsigned char>(block_[start + 2])) << 8;
    return std::string_view(block_ + start + kHeader, length);
}

bool FolderFiles::Listed::IsFile(Id id) const {
    switch (static_cast<Kind>(block_[id - 1])) {
        case Kind::File:
            return true;
        case Kind::Other:
            return false;
        case Kind::Unknown:
            break;
    }
    // An unknown kind costs a stat of folder plus name. FileExists follows links and accepts only
    // files, not folders.
    return FileExists(*folder_ + std::string(NameOf(id)));
}

FolderFiles::Id FolderFiles::Add(std::string_view name, Kind kind) {
    const Id id = static_cast<Id>(names_.size() + 1);
    names_ += static_cast<char>(kind);
    names_ += static_cast<char>(name.size() & 0xFF);
    names_ += static_cast<char>(name.size() >> 8);
    names_.append(name);
    ++count_;
    return id;
}

bool FolderFiles::IsFile(Id at) const {
    return ListedSoFar().IsFile(at);
}

uint32_t FolderFiles::FindExact(std::string_view name) {
    // An empty listing returns at once, so no table is built for it.
    if (names_.empty())
        return kNone;
    if (exact_.empty())
        IndexExactNames();
    const size_t mask = exact_.size() - 1;
    for (size_t slot = HashOf(name) & mask; exact_[slot] != kNone; slot = (slot + 1) & mask) {
        if (NameOf(exact_[slot]) == name)
            return exact_[slot];
    }
    return kNone;
}

std::string_view FolderFiles::NameOf(Id id) const {
    return ListedSoFar().NameOf(id);
}

void FolderFiles::IndexFoldedNames() {
    folded_.assign(TableSizeFor(count_), FoldedSlot{});
    const size_t mask = folded_.size() - 1;
    for (size_t at = 0; at < names_.size();) {
        const uint32_t id = static_cast<uint32_t>(at + 1);
        const std::string_view name = NameOf(id);
        at += kHeader + name.size();
        FoldCaseInto(name, scratch_[0]);
        const uint32_t hash = HashOf(scratch_[0]);
        size_t slot = hash & mask;
        // On equal hashes the stored name is folded again and compared, so two different folded
        // names that share a hash keep separate slots.
        for (; folded_[slot].at != kNone; slot = (slot + 1) & mask) {
            if (folded_[slot].hash != hash)
                continue;
            FoldCaseInto(NameOf(folded_[slot].at), scratch_[1]);
            if (scratch_[1] == scratch_[0])
                break;
        }
        // Among names that differ only in case, the smallest wins, whatever the folder's order.
        if (folded_[slot].at == kNone || name < NameOf(folded_[slot].at))
            folded_[slot] = {id, hash};
    }
}

uint32_t FolderFiles::FindFolded(std::string_view name) {
    if (folded_.empty())
        IndexFoldedNames();
    // This reuses the same two scratch buffers as indexing: scratch_[0] holds the folded query and
    // scratch_[1] each candidate.
    FoldCaseInto(name, scratch_[0]);
    const uint32_t hash = HashOf(scratch_[0]);
    const size_t mask = folded_.size() - 1;
    for (size_t slot = hash & mask; folded_[slot].at != kNone; slot = (slot + 1) & mask) {
        if (folded_[slot].hash != hash)
            continue;
        FoldCaseInto(NameOf(folded_[slot].at), scratch_[1]);
        if (scratch_[1] == scratch_[0])
            return folded_[slot].at;
    }
    return kNone;
}

std::optional<std::string_view> FolderFiles::FindFile(std::string_view name) {
    if (!listed_) {
        // Searchable but not readable, or gone: only the name itself can be tried.
        if (name.find('\0') != std::string_view::npos)
            return std::nullopt;
        // The returned view points into scratch_[0], so it stays valid only until the next call
        // that writes that buffer.
        scratch_[0].assign(name);
        if (!FileExists(folder_ + scratch_[0]))
            return std::nullopt;
        return std::string_view(scratch_[0]);
    }
    // An exact match wins only if it is a file. Otherwise the case-folded representative is tried,
    // and it must be a file too.
    if (const Id exact = FindExact(name); exact != kNone && IsFile(exact))
        return NameOf(exact);
    const uint32_t folded = FindFolded(name);
    if (folded != kNone && IsFile(folded))
        return NameOf(folded);
    return std::nullopt;
}

}  // namespace varnhold
