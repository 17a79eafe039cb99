#pragma once

#include <cstdint>
#include <vector>

#include "catalog/cached_file_state.h"

namespace varnhold {

// What the list shows of an item besides its name, most pressing first: a damaged stored file,
// a file the game deletes within a week and does not have installed, another version of it (or
// a damaged file) installed, the same file installed.
enum class ItemEmblem { None, Damaged, PurgeSoon, OtherVersion, Installed };

// The items' states as they become known, five bytes an item.
class FileListStates {
public:
    // A week: how near a purge day must be before the list warns of it.
    static constexpr int kPurgeWarningDays = 7;

    // `rows` items whose states are not known yet.
    void Reset(size_t rows);
    // Room for `rows` items, the states known so far kept.
    void Grow(size_t rows);
    void Set(size_t row, const CachedFileState& state);
    bool Known(size_t row) const;
    // The item's state; only for a known one.
    CachedFileState Get(size_t row) const;
    // The emblem of an item on `today` (None while its state is not known).
    ItemEmblem EmblemOf(size_t row, int32_t today) const;
    size_t size() const { return flags_.size(); }
    // The memory the states keep.
    size_t Bytes() const { return flags_.capacity() + purgeDays_.capacity() * sizeof(int32_t); }

private:
    enum Flag : uint8_t {
        kKnown = 1,
        kSame = 2,
        kOther = 4,
        kDamaged = 8,
        kPurgeDay = 16,
        kDamagedCopy = 32,
    };
    std::vector<uint8_t> flags_;
    std::vector<int32_t> purgeDays_;
};

}  // namespace varnhold
