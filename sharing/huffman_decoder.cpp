/*
 * Decodes Huffman-coded bytes using a tree stored in pre-order in the bit stream. ReadTree
 * rebuilds the nodes, then FillTable and PairCodes build a table indexed by the next kTableBits
 * bits, first bit read lowest. Each entry gives one byte and its length, two bytes and their joint
 * length, or a node to walk on from. Decode keeps the reader's bit window in locals and hands it
 * back on every return.
 */
#include "sharing/huffman_decoder.h"

#include <array>

namespace varnhold::sharing {

std::string HuffmanDecoder::ReadTree(BitReader& reader) {
    // Node 0 is the root; a tree that is one leaf stays a single node.
    nodes_.assign(1, Node{});
    std::array<bool, 256> named{};
    // Nodes still to read, the next on top: child 0's whole tree comes before child 1.
    std::vector<uint16_t> pending = {0};
    while (!pending.empty()) {
        const uint16_t node = pending.back();
        pending.pop_back();
        uint32_t inner = 0;
        if (!reader.Read(1, inner))
            return "the file ends within the Huffman tree";
        // A 1 bit opens an inner node whose two children are appended; a 0 bit is a leaf followed
        // by its 8-bit byte.
        if (inner) {
            // A tree of 256 leaves has 511 nodes.
            if (nodes_.size() + 2 > 511)
                return "the Huffman tree holds more than 256 leaves";
            const auto zero = static_cast<uint16_t>(nodes_.size());
            nodes_.resize(nodes_.size() + 2);
            nodes_[node].child[0] = zero;
            nodes_[node].child[1] = zero + 1;
            pending.push_back(zero + 1);
            pending.push_back(zero);
            continue;
        }
        uint32_t byte = 0;
        if (!reader.Read(8, byte))
            return "the file ends within the Huffman tree";
        // Each byte may label only one leaf, so no byte has two codes.
        if (named[byte])
            return "the Huffman tree names the byte " + std::to_string(byte) + " twice";
        named[byte] = true;
        nodes_[node].byte = static_cast<uint8_t>(byte);
    }
    table_.assign(size_t{1} << kTableBits, 0);
    FillTable(0, 0, 0);
    PairCodes();
    return "";
}

void HuffmanDecoder::FillTable(uint16_t node, unsigned depth, uint32_t path) {
    if (nodes_[node].leaf()) {
        const uint32_t entry = nodes_[node].byte | depth << 16 | depth << 20;
        // Every index whose low depth bits equal the path gets this leaf, whatever the bits above:
        // with depth 2 and path 0b10, indexes 0b10, 0b110, 0b1010 and so on.
        for (uint32_t high = 0; high < (1u << (kTableBits - depth)); ++high)
            table_[path | high << depth] = entry;
        return;
    }
    if (depth == kTableBits) {
        // The code runs past the table, so the entry keeps the node reached, from which DecodeOne
        // walks bit by bit.
        table_[path] = kLonger | node;
        return;
    }
    FillTable(nodes_[node].child[0], depth + 1, path);
    FillTable(nodes_[node].child[1], depth + 1, path | 1u << depth);
}

void HuffmanDecoder::PairCodes() {
    // A copy, so each look-up below sees one-code entries rather than pairs already made.
    const std::vector<uint32_t> single = table_;
    for (uint32_t bits = 0; bits < single.size(); ++bits) {
        const uint32_t first = single[bits];
        if (first & kLonger)
            continue;
        const unsigned length = (first >> 16) & 0xF;
        // The bits after the first code, as far as the table's reach; the second code counts
        // only if it ends within them.
        const uint32_t second = single[bits >> length];
        if (second & kLonger)
            continue;
        const unsigned secondLength = (second >> 16) & 0xF;
        // A zero-length first code comes only from a root leaf. The sum check keeps the second
        // code within real index bits rather than the zeros shifted in: a 3-bit code then a 4-bit
        // one pair with length 7 when 7 fits.
        if (length == 0 || length + secondLength > kTableBits)
            continue;
        table_[bits] = (first & 0xFF) | (second & 0xFF) << 8 | length << 16 |
                       (length + secondLength) << 20 | kPair;
    }
}

std::string HuffmanDecoder::DecodeOne(BitReader& reader, uint64_t& window, unsigned& available,
                                      uint8_t& byte) const {
    const char* const kCut = "the file ends within a Huffman code";
    if (available < 32)
        reader.Fill(window, available);
    const uint32_t entry = table_[window & ((1u << kTableBits) - 1)];
    if (entry & kLonger) {
        // Longer than the table: walk on from the node its first bits reach.
        if (available < kTableBits)
            return kCut;
        window >>= kTableBits;
        available -= kTableBits;
        auto node = static_cast<uint16_t>(entry);
        while (!nodes_[node].leaf()) {
            if (available == 0)
                reader.Fill(window, available);
            if (available == 0)
                return kCut;
            node = nodes_[node].child[window & 1];
            window >>= 1;
            --available;
        }
        byte = nodes_[node].byte;
        return "";
    }
    const unsigned length = (entry >> 16) & 0xF;
    // Bits beyond `available` are not data, so a code reaching into them means the stream ended.
    if (length > available)
        return kCut;
    window >>= length;
    available -= length;
    byte = static_cast<uint8_t>(entry);
    return "";
}

std::string HuffmanDecoder::Decode(BitReader& reader, std::span<uint8_t> out) {
    if (Trivial()) {
        // A lone leaf has zero-length codes, so no byte can be read from it; asking for zero bytes
        // is still fine.
        if (!out.empty())
            return "the Huffman tree is a single leaf, which codes nothing";
        return "";
    }
    constexpr uint32_t kMask = (1u << kTableBits) - 1;
    const uint32_t* table = table_.data();
    uint64_t window = 0;
    unsigned available = 0;
    reader.CopyWindow(window, available);
    uint8_t* at = out.data();
    uint8_t* const end = out.data() + out.size();
    // Two codes a look-up while two are wanted and the window holds them; one at a time
    // otherwise, checking each.
    while (end - at >= 2) {
        if (available < 32)
            reader.Fill(window, available);
        const uint32_t entry = table[window & kMask];
        // A pair is taken only when its joint length lies within the bits actually held.
        if ((entry & kPair) && ((entry >> 20) & 0x1F) <= available) {
            at[0] = static_cast<uint8_t>(entry);
            at[1] = static_cast<uint8_t>(entry >> 8);
            at += 2;
            const unsigned length = (entry >> 20) & 0x1F;
            window >>= length;
            available -= length;
            continue;
        }
        if (std::string problem = DecodeOne(reader, window, available, *at); !problem.empty()) {
            reader.SetWindow(window, available);
            return problem;
        }
        ++at;
    }
    // The last byte goes alone, since a pair would write past the end.
    if (at < end) {
        if (std::string problem = DecodeOne(reader, window, available, *at); !problem.empty()) {
            reader.SetWindow(window, available);
            return problem;
        }
    }
    // Hands the unused bits back so the next read starts right after the last code.
    reader.SetWindow(window, available);
    return "";
}

}  // namespace varnhold::sharing
