#pragma once

// Internal: only the formats' own code (formats/) and their tests use this header.
//
// The Huffman stage of .uz, writing side. The stage stores
//
//     int32 count     the bytes coded, little-endian
//     the tree        in prefix order: a 1 bit for a node with two children (child 0's tree,
//                     then child 1's), a 0 bit and the byte's 8 bits (lowest first) for a leaf
//     the codes       each byte's path from the root, child 0 as a 0 bit, then the next's
//
// all bits first in the lowest bit of each byte, the last byte filled with 0 bits. One tree
// covers the whole stream. The tree the engine's reader walks may have any shape; this one is
// a Huffman tree of the stream's counts with codes of at most kHuffmanCodeLimit bits (counts
// are halved until it fits), at least two leaves when anything is coded (so no code is empty)
// and the single leaf 0 when nothing is. Codes are canonical: shorter first, then by byte.

#include <array>
#include <cstdint>
#include <span>

#include "formats/internal/bit_writer.h"

namespace varnhold::formats {

inline constexpr unsigned kHuffmanCodeLimit = 32;

class HuffmanCode {
public:
    explicit HuffmanCode(const std::array<uint64_t, 256>& counts);

    // The code of `byte` (length 0: the byte has none), path bits from bit 0 up.
    unsigned length(uint8_t byte) const { return lengths_[byte]; }
    uint32_t bits(uint8_t byte) const { return bits_[byte]; }
    // Bits the tree takes, and the codes of bytes counted `counts` times.
    uint64_t TreeBits() const;
    uint64_t CodeBits(const std::array<uint64_t, 256>& counts) const;
    void WriteTree(BitWriter& out) const;
    // Writes the codes of `bytes`, each of which must have one.
    void WriteCodes(std::span<const uint8_t> bytes, BitWriter& out) const {
        out.PutCodes(bytes, lengths_, bits_);
    }

private:
    void WriteNode(BitWriter& out, size_t from, size_t to, unsigned depth) const;

    std::array<uint8_t, 256> lengths_{};
    std::array<uint32_t, 256> bits_{};
    // The bytes with a code in canonical order, with their codes read from the root down.
    std::array<uint8_t, 256> leaves_{};
    std::array<uint32_t, 256> canonical_{};
    size_t leafCount_ = 0;
};

}  // namespace varnhold::formats
