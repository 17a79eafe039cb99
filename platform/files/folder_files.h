#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory/huge_pages.h"

namespace varnhold {

// The entries of one folder, read in one pass, for answering "which regular file is called
// this?" many times over at the cost of one listing. An entry the listing already shows to be
// a regular file costs no further system call; only links and entries of unknown type are
// looked at one by one (links followed). Names are kept in one block, so 100,000 entries cost
// a few allocations.
class FolderFiles {
public:
    explicit FolderFiles(const std::string& folder);
    FolderFiles(const FolderFiles&) = delete;
    FolderFiles& operator=(const FolderFiles&) = delete;

    // The name of the regular file (links followed) called `name`; failing that, of the entry
    // whose name matches `name` without regard to letter case (the smallest among such names,
    // as FolderListing picks it) when that is a regular file. A folder that cannot be listed
    // answers for `name` itself only. The view lasts until the next call.
    std::optional<std::string_view> FindFile(std::string_view name);

    // The exact part of FindFile on its own, for callers that look up many names from more than
    // one thread: it only reads what the listing holds, so any number of threads may ask at
    // once, also while one thread asks FindFile. A name is found through its NameHash, worked
    // out once by the caller, and comes back as an id (kNone: no regular file of exactly that
    // name; FindFile may still find one in another letter case) that NameOf turns into the name.
    using Id = uint32_t;
    static constexpr Id kNone = 0;
    static uint32_t NameHash(std::string_view name);
    Id FindExactFile(std::string_view name, uint32_t hash) const;
    std::string_view NameOf(Id id) const;

    // Hints that a name of this hash is to be found soon, so that a caller answering many names
    // can have the memory each lookup reads on its way while it answers earlier ones: first the
    // slot of the name's table, some names later the entry that slot leads to.
    void PrefetchSlot(uint32_t hash) const;
    void PrefetchEntry(uint32_t hash) const;

private:
    enum class Kind : uint8_t { File, Other, Unknown };  // Unknown: a link, or not told

    bool ListFolder();  // the system's part: fills the block through Add; false when unlisted
    std::string_view NameAt(uint32_t at) const;
    Kind KindAt(uint32_t at) const;
    bool IsFile(uint32_t at) const;
    uint32_t FindExact(std::string_view name, uint32_t hash) const;
    uint32_t FindFolded(std::string_view name);
    void IndexFoldedNames();
    void Add(std::string_view name, Kind kind);

    std::string folder_;  // ending in the path separator
    bool listed_ = false;
    // Per entry: its kind (one byte), its length (one byte: names are at most 255 bytes), its
    // name. Entries are named by their offset in this block, plus one, so that 0 is none.
    std::basic_string<char, std::char_traits<char>, LargeBlockAllocator<char>> names_;
    uint32_t count_ = 0;
    std::vector<uint32_t, LargeBlockAllocator<uint32_t>>
        exact_;  // open addressing by the hash of the name
    struct FoldedSlot {
        uint32_t at = kNone;
        uint32_t hash = 0;
    };
    std::vector<FoldedSlot> folded_;  // by the hash of the folded name, made at the first miss
    std::string scratch_[2];          // folded names, reused
};

}  // namespace varnhold
