/*
 * Stores each row's state as one flag byte plus a purge day, in two vectors that are always sized
 * together. Set encodes a CachedFileState into flags, Get decodes it back, and kKnown marks the
 * rows that have been set.
 */
#include "ui/file_list_states.h"

namespace varnhold {

void FileListStates::Reset(size_t rows) {
    flags_.assign(rows, 0);
    purgeDays_.assign(rows, 0);
    // The shrink makes Bytes report smaller memory after the list gets shorter.
    flags_.shrink_to_fit();
    purgeDays_.shrink_to_fit();
}

void FileListStates::Grow(size_t rows) {
    if (rows <= flags_.size())
        return;
    flags_.resize(rows, 0);
    purgeDays_.resize(rows, 0);
}

bool FileListStates::Set(size_t row, const CachedFileState& state) {
    if (row >= flags_.size())
        return false;
    uint8_t flags = kKnown;
    if (state.installed == InstallState::Same)
        flags |= kSame;
    if (state.installed == InstallState::Other)
        flags |= kOther;
    if (state.installed == InstallState::Damaged)
        flags |= kDamagedCopy;
    if (state.damaged)
        flags |= kDamaged;
    if (state.purgeDay)
        flags |= kPurgeDay;
    // An unknown row holds 0, and Set always adds kKnown, so the first Set of a row returns true.
    // A purge day that was removed also counts, because kPurgeDay drops out of the flags.
    const bool changed =
        flags != flags_[row] || (state.purgeDay && *state.purgeDay != purgeDays_[row]);
    if (state.purgeDay)
        purgeDays_[row] = *state.purgeDay;
    flags_[row] = flags;
    return changed;
}

bool FileListStates::Known(size_t row) const {
    return row < flags_.size() && (flags_[row] & kKnown) != 0;
}

CachedFileState FileListStates::Get(size_t row) const {
    CachedFileState state;
    if (!Known(row))
        return state;
    const uint8_t flags = flags_[row];
    // Set raises at most one of kSame, kOther and kDamagedCopy, because installed holds a single
    // value.
    state.installed = (flags & kSame)          ? InstallState::Same
                      : (flags & kOther)       ? InstallState::Other
                      : (flags & kDamagedCopy) ? InstallState::Damaged
                                               : InstallState::No;
    state.damaged = (flags & kDamaged) != 0;
    if (flags & kPurgeDay)
        state.purgeDay = purgeDays_[row];
    return state;
}

}  // namespace varnhold
