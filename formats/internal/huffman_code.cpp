#include "formats/internal/huffman_code.h"

#include <algorithm>
#include <queue>
#include <utility>
#include <vector>

namespace varnhold::formats {
namespace {

// Code lengths of a Huffman tree for `weights` (every one > 0, at least two).
std::vector<unsigned> TreeDepths(const std::vector<uint64_t>& weights) {
    const size_t leaves = weights.size();
    std::vector<size_t> parent(2 * leaves - 1, 0);
    // Lightest first; ties go to the node made first, so the tree is the same on every run.
    using Entry = std::pair<uint64_t, size_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    for (size_t i = 0; i < leaves; ++i)
        queue.push({weights[i], i});
    for (size_t next = leaves; queue.size() > 1; ++next) {
        const Entry a = queue.top();
        queue.pop();
        const Entry b = queue.top();
        queue.pop();
        parent[a.second] = parent[b.second] = next;
        queue.push({a.first + b.first, next});
    }
    // Parents are made after their children: depths follow from the root down.
    const size_t root = 2 * leaves - 2;
    std::vector<unsigned> depth(2 * leaves - 1, 0);
    for (size_t node = root; node-- > 0;)
        depth[node] = depth[parent[node]] + 1;
    depth.resize(leaves);
    return depth;
}

uint32_t Reversed(uint32_t code, unsigned length) {
    uint32_t reversed = 0;
    for (unsigned i = 0; i < length; ++i)
        reversed |= ((code >> i) & 1u) << (length - 1 - i);
    return reversed;
}

}  // namespace

HuffmanCode::HuffmanCode(const std::array<uint64_t, 256>& counts) {
    std::vector<uint8_t> used;
    for (unsigned byte = 0; byte < 256; ++byte) {
        if (counts[byte] > 0)
            used.push_back(static_cast<uint8_t>(byte));
    }
    if (used.empty()) {
        // Nothing coded: the tree is the single leaf 0.
        leaves_[0] = 0;
        leafCount_ = 1;
        return;
    }
    std::vector<uint64_t> weights;
    for (const uint8_t byte : used)
        weights.push_back(counts[byte]);
    if (used.size() == 1) {
        // A second leaf, so that the one byte coded has a code of one bit.
        used.push_back(used[0] == 0 ? 1 : 0);
        weights.push_back(1);
    }
    std::vector<unsigned> depths = TreeDepths(weights);
    while (*std::max_element(depths.begin(), depths.end()) > kHuffmanCodeLimit) {
        for (uint64_t& weight : weights)
            weight = std::max<uint64_t>(1, weight / 2);
        depths = TreeDepths(weights);
    }
    for (size_t i = 0; i < used.size(); ++i)
        lengths_[used[i]] = static_cast<uint8_t>(depths[i]);

    // Canonical codes: by length, then by byte; each code follows the one before.
    std::vector<uint8_t> order = used;
    std::sort(order.begin(), order.end(), [this](uint8_t a, uint8_t b) {
        return std::pair(lengths_[a], a) < std::pair(lengths_[b], b);
    });
    uint32_t code = 0;
    unsigned length = lengths_[order[0]];
    for (size_t i = 0; i < order.size(); ++i) {
        const uint8_t byte = order[i];
        code <<= lengths_[byte] - length;
        length = lengths_[byte];
        leaves_[i] = byte;
        canonical_[i] = code;
        bits_[byte] = Reversed(code, length);
        ++code;
    }
    leafCount_ = order.size();
}

uint64_t HuffmanCode::TreeBits() const {
    return 9 * uint64_t{leafCount_} + (leafCount_ - 1);
}

uint64_t HuffmanCode::CodeBits(const std::array<uint64_t, 256>& counts) const {
    uint64_t bits = 0;
    for (unsigned byte = 0; byte < 256; ++byte)
        bits += counts[byte] * lengths_[byte];
    return bits;
}

void HuffmanCode::WriteTree(BitWriter& out) const {
    WriteNode(out, 0, leafCount_, 0);
}

void HuffmanCode::WriteNode(BitWriter& out, size_t from, size_t to, unsigned depth) const {
    if (to - from == 1 && lengths_[leaves_[from]] == depth) {
        out.Put(0, 1);
        out.Put(leaves_[from], 8);
        return;
    }
    // Canonical codes in order are their paths in order: those going to child 1 here follow
    // those going to child 0.
    size_t middle = from;
    while (middle < to &&
           ((canonical_[middle] >> (lengths_[leaves_[middle]] - 1 - depth)) & 1u) == 0)
        ++middle;
    out.Put(1, 1);
    WriteNode(out, from, middle, depth + 1);
    WriteNode(out, middle, to, depth + 1);
}

}  // namespace varnhold::formats
