/*
 * Path helpers, and FolderListing's lookup of names without regard to letter case. The constructor
 * lists the folder once and passes each name to Add. Add keys the name with FileSystemCaseKey and
 * appends key and name to block_. A slot then records that offset plus one, with the key's hash,
 * in a linearly probed table. FindNoCase hashes the key the same way and reads back the name
 * stored after it.
 */
#include "platform/files/file_system.h"

#include <algorithm>
#include <cstring>

#include "platform/text/name_hash.h"

namespace varnhold {

std::string IncludeTrailingSlash(std::string path) {
    // "/" ends a folder on Windows too.
    if (path.empty() || (path.back() != kPathSeparator && path.back() != '/'))
        path += kPathSeparator;
    return path;
}

std::string NamePart(std::string_view path) {
    const size_t cut = path.find_last_of("/\\:");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string FolderNameOf(std::string_view path) {
    std::string_view trimmed = path;
    // At least one character is kept, so "/" stays "/" and then, having no name part, is returned
    // whole; "/ut/Maps/" trims to "/ut/Maps", giving "Maps".
    while (trimmed.size() > 1 && (trimmed.back() == '/' || trimmed.back() == '\\'))
        trimmed.remove_suffix(1);
    const std::string name = NamePart(trimmed);
    return name.empty() ? std::string(path) : name;
}

FolderListing::FolderListing(const std::string& folder) {
    if (const auto names = ListFolderEntryNames(folder, problem_)) {
        for (const std::string& name : *names)
            Add(name);
    }
}

std::string_view FolderListing::TextAt(size_t at) const {
    uint32_t length = 0;
    // memcpy because an entry's length may start at any byte offset in block_.
    std::memcpy(&length, block_.data() + at, sizeof length);
    return std::string_view(block_).substr(at + sizeof length, length);
}

size_t FolderListing::SlotOf(std::string_view key, uint32_t hash) const {
    const size_t mask = slots_.size() - 1;
    size_t slot = hash & mask;
    // The loop ends because Grow keeps the table at most half full, so an empty slot always
    // exists.
    for (; slots_[slot].at != 0; slot = (slot + 1) & mask) {
        if (slots_[slot].hash == hash && TextAt(slots_[slot].at - 1) == key)
            break;
    }
    return slot;
}

uint32_t FolderListing::Append(std::string_view key, std::string_view name) {
    const size_t at = block_.size();
    for (const std::string_view text : {key, name}) {
        const auto length = static_cast<uint32_t>(text.size());
        block_.append(reinterpret_cast<const char*>(&length), sizeof length).append(text);
    }
    // Plus one so that 0 can mean an empty slot: the first entry, at offset 0, is stored as 1.
    return static_cast<uint32_t>(at + 1);
}

void FolderListing::Grow() {
    std::vector<Slot> old(std::max<size_t>(16, slots_.size() * 2));
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const Slot& entry : old) {
        if (entry.at == 0)
            continue;
        size_t slot = entry.hash & mask;
        // Rehashing needs no key comparison: keys already in the table are distinct.
        while (slots_[slot].at != 0)
            slot = (slot + 1) & mask;
        slots_[slot] = entry;
    }
}

std::optional<std::string> FolderListing::FindNoCase(std::string_view name) const {
    // Without this, an empty listing would index slots_, which has no slots before the first Add.
    if (count_ == 0)
        return std::nullopt;
    const std::string key = FileSystemCaseKey(name);
    const Slot& slot = slots_[SlotOf(key, NameHash(key))];
    if (slot.at == 0)
        return std::nullopt;
    const std::string_view keyThere = TextAt(slot.at - 1);
    // The name starts after the key's four-byte length and the key's bytes.
    return std::string(TextAt(slot.at - 1 + sizeof(uint32_t) + keyThere.size()));
}

void FolderListing::Add(const std::string& name) {
    // With 16 slots, the ninth name gives 2 * 9 = 18 > 16, so the table grows to 32 first.
    if (2 * (count_ + 1) > slots_.size())
        Grow();
    const std::string key = FileSystemCaseKey(name);
    const uint32_t hash = NameHash(key);
    Slot& slot = slots_[SlotOf(key, hash)];
    if (slot.at == 0) {
        slot = {Append(key, name), hash};
        ++count_;
        return;
    }
    // Among names that differ only in case (a case-sensitive folder, or Wine on a Linux file
    // system), keep the smallest, whatever order the folder lists them in. The entry it
    // replaces stays in the block unused: this is rare.
    const std::string_view keyThere = TextAt(slot.at - 1);
    if (name < TextAt(slot.at - 1 + sizeof(uint32_t) + keyThere.size()))
        slot.at = Append(key, name);
}

}  // namespace varnhold
