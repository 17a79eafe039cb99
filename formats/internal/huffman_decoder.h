#pragma once

// Internal: only the formats' own code (formats/) and their tests use this header.
//
// The Huffman stage of .uz, reading side (the layout is in huffman_code.h). The tree is read
// as written, with no recursion, and refused when the stream ends inside it, when it would
// hold more than 256 leaves, or when it names a byte twice. Codes are then read through a
// table of their first kTableBits bits, walking the tree for longer ones; a code the stream
// ends within is refused. A tree of a single leaf codes no bits at all, so it is refused for
// anything but an empty stream. Where up to three codes fit in the table's bits, one look-up
// gives them all.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/internal/bit_reader.h"

namespace varnhold::formats {

class HuffmanDecoder {
public:
    // Reads the tree; "" or what is wrong (with reader.failed() when reading failed).
    std::string ReadTree(BitReader& reader);
    // Whether the tree is one leaf.
    bool Trivial() const { return nodes_.size() == 1; }
    // Fills `out` with the next bytes; "" or what is wrong.
    std::string Decode(BitReader& reader, std::span<uint8_t> out);

private:
    static constexpr unsigned kTableBits = 12;
    struct Node {
        uint16_t child[2] = {0, 0};  // both 0 for a leaf
        uint8_t byte = 0;
        bool leaf() const { return child[0] == 0; }
    };
    void FillTable(uint16_t node, unsigned depth, uint32_t path);
    void GroupCodes();
    // One code, taken from the reader's own window.
    std::string DecodeOne(BitReader& reader, uint8_t& byte) const;

    std::vector<Node> nodes_;  // the root first
    // Per kTableBits bits of stream, a code that short: its byte (bits 0-7) and length (bits
    // 16-19). A longer code: kLonger | the node its first kTableBits bits reach.
    static constexpr uint32_t kLonger = 0x80000000;
    std::vector<uint32_t> table_;
    // The same bits read as many codes as fit in them, up to three: their bytes (bits 0-7,
    // 8-15, 16-23), their lengths together (bits 24-27) and how many (bits 28-29); or a longer
    // first code as in table_.
    std::vector<uint32_t> groups_;
};

}  // namespace varnhold::formats
