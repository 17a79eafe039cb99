#pragma once

#include <cstdint>
#include <vector>

#include "catalog/cached_file_state.h"

namespace varnhold {

// The items' states as they become known, five bytes an item. What a state looks like in the
// list is the model's to say (TFileListModel::data).
class FileListStates {
public:
    // `rows` items whose states are not known yet.
    void Reset(size_t rows);
    // Room for `rows` items, the states known so far kept.
    void Grow(size_t rows);
    // Returns true when the item's state was not known or was another.
    bool Set(size_t row, const CachedFileState& state);
    bool Known(size_t row) const;
    // The item's state; only for a known one.
    CachedFileState Get(size_t row) const;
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
