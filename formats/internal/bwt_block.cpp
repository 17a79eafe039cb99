#include "formats/internal/bwt_block.h"

#include <divsufsort.h>

#include <array>
#include <new>
#include <stdexcept>

#include "formats/internal/little_endian.h"

namespace varnhold::formats {

void BlockSorter::Sort(std::span<const uint8_t> block, std::vector<uint8_t>& out) {
    const size_t length = block.size();
    if (length == 0 || length > kBwtBlockLimit)
        throw std::invalid_argument("a sorted block holds 1 to kBwtBlockLimit bytes");
    complement_.Resize(length);
    suffixes_.Resize(length);
    for (size_t i = 0; i < length; ++i)
        complement_[i] = static_cast<uint8_t>(255 - block[i]);
    // Complemented bytes sort in reverse; reading the suffix array backwards restores their
    // order and puts a suffix that begins another after it, as the end mark greater than
    // every byte does.
    if (divsufsort(complement_.data(), suffixes_.data(), static_cast<saidx_t>(length)) != 0)
        throw std::bad_alloc();

    const size_t start = out.size();
    out.resize(start + kBwtHeaderSize + length + 1);
    uint8_t* rows = out.data() + start + kBwtHeaderSize;
    int32_t first = 0;
    int32_t last = 0;
    for (size_t row = 0; row < length; ++row) {
        const int32_t suffix = suffixes_[length - 1 - row];
        if (suffix == 0) {
            last = static_cast<int32_t>(row);
            rows[row] = block[0];
        } else {
            if (suffix == 1)
                first = static_cast<int32_t>(row);
            rows[row] = block[size_t(suffix) - 1];
        }
    }
    // The empty suffix is the last row.
    rows[length] = block[length - 1];
    if (length == 1)
        first = 1;
    PutInt32Le(out.data() + start, static_cast<int32_t>(length));
    PutInt32Le(out.data() + start + 4, first);
    PutInt32Le(out.data() + start + 8, last);
}

BlockHeader ReadBlockHeader(const uint8_t* bytes) {
    return {GetInt32Le(bytes), GetInt32Le(bytes + 4), GetInt32Le(bytes + 8)};
}

std::string CheckBlockHeader(const BlockHeader& header) {
    if (header.length < 1 || size_t(header.length) > kBwtBlockLimit) {
        return "a sorted block's length " + std::to_string(header.length) + " is outside 1.." +
               std::to_string(kBwtBlockLimit);
    }
    if (header.first < 0 || header.first > header.length) {
        return "a sorted block's first row " + std::to_string(header.first) + " is outside 0.." +
               std::to_string(header.length);
    }
    if (header.last < 0 || header.last > header.length) {
        return "a sorted block's last row " + std::to_string(header.last) + " is outside 0.." +
               std::to_string(header.length);
    }
    if (header.first == header.last)
        return "a sorted block's first and last rows are both " + std::to_string(header.first);
    return "";
}

std::string UnsortBlock(const BlockHeader& header, std::span<uint8_t> block) {
    const auto length = size_t(header.length);
    if (block.size() != length + 1)
        throw std::invalid_argument("a sorted block's rows are its length and one more");
    const uint8_t* const rows = block.data();
    const auto last = uint32_t(header.last);
    // Where each byte value's rows start among the rows sorted by their first byte; the end
    // mark (row `last`) sorts after every byte, into row `length`.
    std::array<uint32_t, 256> start{};
    for (size_t row = 0; row <= length; ++row)
        ++start[rows[row]];
    --start[rows[last]];
    uint32_t total = 0;
    for (uint32_t& count : start) {
        const uint32_t here = count;
        count = total;
        total += here;
    }
    // next[r]: the row of the suffix one byte shorter than row r's; previous[r]: the row of
    // the suffix one byte longer. Each is kept with that row's byte in the top 8 bits (a row
    // number needs 19): the byte before that row's suffix. The empty suffix's row, `length`,
    // keeps its two links apart, so both arrays of a full block fill exactly one 2 MiB page.
    // The memory is taken for this call only: what a caller holds between blocks is nothing,
    // and at most one block per thread at a time needs it.
    WorkBuffer<uint32_t> links;
    links.Resize(2 * length);
    uint32_t* const next = links.data();
    uint32_t* const previous = links.data() + length;
    uint32_t nextOfEnd = 0;
    uint32_t previousOfEnd = 0;
    for (size_t row = 0; row <= length; ++row) {
        const uint32_t to = row == last ? uint32_t(length) : start[rows[row]]++;
        const uint32_t link = uint32_t(row) | uint32_t{rows[row]} << 24;
        const uint32_t back = to | uint32_t{rows[to]} << 24;
        if (to == length)
            nextOfEnd = link;
        else
            next[to] = link;
        if (row == length)
            previousOfEnd = back;
        else
            previous[row] = back;
    }
    // Two walks at once, as each step waits for memory: from suffix 1 forwards, giving the
    // block's bytes from its start, and from the empty suffix backwards, giving them from its
    // end. Neither may meet the row of suffix 0, and where they meet they must join: the last
    // row the forward walk took is the one the backward walk has reached. Then they are the
    // one walk a sound block gives. Only a damaged block walks into the empty suffix's row
    // again; the checks for it cost next to nothing beside the wait for memory.
    // The links hold every row's byte, so the block's bytes take the stored rows' place.
    const size_t forwardSteps = (length + 1) / 2;
    const size_t backwardSteps = length - forwardSteps;
    uint32_t forward = uint32_t(header.first) | uint32_t{rows[size_t(header.first)]} << 24;
    uint32_t backward = uint32_t(length) | uint32_t{rows[length]} << 24;
    uint32_t forwardRow = 0;
    uint8_t* front = block.data();
    uint8_t* back = block.data() + length;
    const char* const kBroken = "a sorted block's rows do not link up";
    for (size_t i = 0; i < forwardSteps; ++i) {
        forwardRow = forward & 0xFFFFFF;
        if (forwardRow == last)
            return kBroken;
        *front++ = static_cast<uint8_t>(forward >> 24);
        forward = forwardRow == length ? nextOfEnd : next[forwardRow];
        if (i < backwardSteps) {
            const uint32_t backwardRow = backward & 0xFFFFFF;
            if (backwardRow == last)
                return kBroken;
            *--back = static_cast<uint8_t>(backward >> 24);
            backward = backwardRow == length ? previousOfEnd : previous[backwardRow];
        }
    }
    if (forwardRow != (backward & 0xFFFFFF))
        return kBroken;
    return "";
}

}  // namespace varnhold::formats
