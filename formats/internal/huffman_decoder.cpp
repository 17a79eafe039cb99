#include "formats/internal/huffman_decoder.h"

#include <array>

namespace varnhold::formats {

std::string HuffmanDecoder::ReadTree(BitReader& reader) {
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
        if (named[byte])
            return "the Huffman tree names the byte " + std::to_string(byte) + " twice";
        named[byte] = true;
        nodes_[node].byte = static_cast<uint8_t>(byte);
    }
    table_.assign(size_t{1} << kTableBits, 0);
    FillTable(0, 0, 0);
    GroupCodes();
    return "";
}

void HuffmanDecoder::FillTable(uint16_t node, unsigned depth, uint32_t path) {
    if (nodes_[node].leaf()) {
        const uint32_t entry = nodes_[node].byte | depth << 16 | depth << 20;
        for (uint32_t high = 0; high < (1u << (kTableBits - depth)); ++high)
            table_[path | high << depth] = entry;
        return;
    }
    if (depth == kTableBits) {
        table_[path] = kLonger | node;
        return;
    }
    FillTable(nodes_[node].child[0], depth + 1, path);
    FillTable(nodes_[node].child[1], depth + 1, path | 1u << depth);
}

void HuffmanDecoder::GroupCodes() {
    groups_.assign(table_.size(), 0);
    for (uint32_t bits = 0; bits < table_.size(); ++bits) {
        if (table_[bits] & kLonger) {
            groups_[bits] = table_[bits];
            continue;
        }
        uint32_t bytes = 0;
        unsigned used = 0;
        unsigned count = 0;
        // A code counts only if it ends within the table's bits: the bits shifted in above
        // them stand for nothing read yet.
        for (; count < 3; ++count) {
            const uint32_t code = table_[bits >> used];
            const unsigned length = (code >> 16) & 0xF;
            if ((code & kLonger) || used + length > kTableBits)
                break;
            bytes |= (code & 0xFF) << (8 * count);
            used += length;
        }
        groups_[bits] = bytes | used << 24 | count << 28;
    }
}

std::string HuffmanDecoder::DecodeOne(BitReader& reader, uint8_t& byte) const {
    const char* const kCut = "the file ends within a Huffman code";
    uint64_t window = 0;
    unsigned available = 0;
    reader.CopyWindow(window, available);
    // Whatever is taken, the reader's window is left as it stands then.
    struct HandBack {
        BitReader& reader;
        uint64_t& window;
        unsigned& available;
        ~HandBack() { reader.SetWindow(window, available); }
    } handBack{reader, window, available};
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
    if (length > available)
        return kCut;
    window >>= length;
    available -= length;
    byte = static_cast<uint8_t>(entry);
    return "";
}

std::string HuffmanDecoder::Decode(BitReader& reader, std::span<uint8_t> out) {
    if (Trivial()) {
        if (!out.empty())
            return "the Huffman tree is a single leaf, which codes nothing";
        return "";
    }
    constexpr uint32_t kMask = (1u << kTableBits) - 1;
    const uint32_t* groups = groups_.data();
    uint64_t window = 0;
    unsigned available = 0;
    reader.CopyWindow(window, available);
    uint8_t* at = out.data();
    uint8_t* const end = out.data() + out.size();
    // Up to three codes a look-up while three are wanted and the window holds their bits; one
    // at a time otherwise, checking each.
    while (at < end) {
        if (end - at >= 3) {
            if (available < 32)
                reader.Fill(window, available);
            const uint32_t entry = groups[window & kMask];
            const unsigned used = (entry >> 24) & 0xF;
            if (!(entry & kLonger) && used <= available) {
                at[0] = static_cast<uint8_t>(entry);
                at[1] = static_cast<uint8_t>(entry >> 8);
                at[2] = static_cast<uint8_t>(entry >> 16);
                at += (entry >> 28) & 3;
                window >>= used;
                available -= used;
                continue;
            }
        }
        // Off the fast path the window goes back to the reader, so that the loop's own copy
        // never has its address taken and stays in registers.
        reader.SetWindow(window, available);
        if (std::string problem = DecodeOne(reader, *at); !problem.empty())
            return problem;
        reader.CopyWindow(window, available);
        ++at;
    }
    reader.SetWindow(window, available);
    return "";
}

}  // namespace varnhold::formats
