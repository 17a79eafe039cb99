#pragma once

// Internal: only the formats' own code (formats/) and their tests use this header.
//
// The Burrows-Wheeler stage of .uz, one block at a time. A block is at most kBwtBlockLimit
// bytes of the run-length stream and is stored as
//
//     int32 length   1 .. kBwtBlockLimit, little-endian
//     int32 first    the row of the suffix starting at byte 1 (0 .. length)
//     int32 last     the row of the whole block, suffix 0 (0 .. length)
//     length + 1 bytes: row by row, the byte before each row's suffix
//
// Rows are the block's length + 1 suffixes (the empty one included) in the order of their
// bytes, as if an end mark greater than every byte followed the block: a suffix that begins
// another comes after it, and the empty suffix is the last row. Row `last` has no byte before
// it; its place holds the block's first byte. The decoder files the end mark after every byte,
// which is what makes this order the one it undoes.
//
// Sorting goes through libdivsufsort: the suffix array of the block's bytes complemented
// (255 - b) is this order reversed. Unsorting checks the header against the limits and then
// that the rows link from `first` through every row to `last` in exactly `length` steps, so a
// damaged block is refused rather than giving wrong bytes. It walks the rows from both ends of
// the block at once, which halves the time spent waiting for memory.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/internal/work_buffer.h"

namespace varnhold::formats {

inline constexpr size_t kBwtBlockLimit = 0x40000;
inline constexpr size_t kBwtHeaderSize = 12;

// Sorts blocks; keeps its working memory (about 5 bytes a block byte) between blocks.
class BlockSorter {
public:
    // Appends the stored form of `block` (1 .. kBwtBlockLimit bytes) to `out`.
    void Sort(std::span<const uint8_t> block, std::vector<uint8_t>& out);

private:
    WorkBuffer<uint8_t> complement_;
    WorkBuffer<int32_t> suffixes_;
};

struct BlockHeader {
    int32_t length = 0;
    int32_t first = 0;
    int32_t last = 0;
};

// Reads a header from kBwtHeaderSize bytes.
BlockHeader ReadBlockHeader(const uint8_t* bytes);
// "" when the header is within the limits, else what is wrong.
std::string CheckBlockHeader(const BlockHeader& header);

// Turns the block's `header.length + 1` stored rows, which `block` holds (no more), into its
// `header.length` bytes at the start of `block`, in place, with 8 bytes a row of working
// memory while it runs. The header must have passed CheckBlockHeader. Returns "" or what is
// wrong (`block` then holds nothing of use).
std::string UnsortBlock(const BlockHeader& header, std::span<uint8_t> block);

}  // namespace varnhold::formats
