#pragma once

#include <cstdint>
#include <functional>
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

    // Entries are named by ids (kNone: none), which stay valid while the object lives.
    using Id = uint32_t;
    static constexpr Id kNone = 0;
    // Told each entry as the listing meets it, from within the constructor, on its thread: a
    // caller can match names while the rest of the folder is still being read.
    using EntrySeen = std::function<void(const FolderFiles& files, Id id)>;
    FolderFiles(const std::string& folder, const EntrySeen& seen);

    // The entries listed so far, in the folder's order: First(), then Next(id) until kNone.
    Id First() const;
    Id Next(Id id) const;
    std::string_view NameOf(Id id) const;
    // Whether the entry is a regular file, links followed: told by the listing for most, a
    // stat for links and entries of a type not told.
    bool IsFile(Id id) const;

    // The entries listed so far, for another thread to read while the listing goes on: from
    // within EntrySeen, on the listing's thread. It stays valid while the names listed after it
    // fit in the room left (RoomLeft: at least kLongestEntry), as a block that has to grow
    // moves; the caller must hold the listing back before that.
    class Listed {
    public:
        Id First() const;
        Id Next(Id id) const;
        std::string_view NameOf(Id id) const;
        bool IsFile(Id id) const;

    private:
        friend class FolderFiles;
        Listed(const char* block, size_t size, const std::string* folder)
            : block_(block), size_(size), folder_(folder) {}
        const char* block_ = nullptr;
        size_t size_ = 0;
        const std::string* folder_ = nullptr;
    };
    Listed ListedSoFar() const;
    size_t RoomLeft() const { return names_.capacity() - names_.size(); }
    // One entry's bytes in the block at most, with the block's closing zero.
    static constexpr size_t kLongestEntry = 3 + 0xFFFF + 1;

private:
    enum class Kind : uint8_t { File, Other, Unknown };  // Unknown: a link, or not told

    // The system's part: fills the block through Add, telling `seen` of each entry; false when
    // the folder cannot be listed.
    bool ListFolder(const EntrySeen& seen);
    uint32_t FindExact(std::string_view name);
    void IndexExactNames();
    uint32_t FindFolded(std::string_view name);
    void IndexFoldedNames();
    Id Add(std::string_view name, Kind kind);

    std::string folder_;  // ending in the path separator
    bool listed_ = false;
    // Per entry: its kind (one byte), its length (one byte: names are at most 255 bytes), its
    // name. Entries are named by their offset in this block, plus one, so that 0 is none.
    std::basic_string<char, std::char_traits<char>, LargeBlockAllocator<char>> names_;
    uint32_t count_ = 0;
    // Open addressing by the hash of the name; made at the first FindFile, so that a caller
    // matching names as they are listed never pays for it.
    std::vector<uint32_t, LargeBlockAllocator<uint32_t>> exact_;
    struct FoldedSlot {
        uint32_t at = kNone;
        uint32_t hash = 0;
    };
    std::vector<FoldedSlot> folded_;  // by the hash of the folded name, made at the first miss
    std::string scratch_[2];          // folded names, reused
};

}  // namespace varnhold
