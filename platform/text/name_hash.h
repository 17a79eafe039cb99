#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace varnhold {

// A hash of a name for the open-addressing tables of large listings and indexes: eight bytes at
// a time, each word mixed in by a multiplication, the end mixing the high bits into the low ones
// that pick a table's slot. Several times faster than std::hash on names of 30 to 40 bytes, and
// like it the same in every run.
class NameHasher {
public:
    explicit NameHasher(size_t length) : hash_(length) {}

    void Add(uint64_t word) {
        hash_ = (hash_ ^ word) * 0x9E3779B97F4A7C15u;
        hash_ ^= hash_ >> 32;
    }

    uint32_t Finish() const {
        uint64_t hash = hash_;
        hash ^= hash >> 33;
        hash *= 0xFF51AFD7ED558CCDu;
        hash ^= hash >> 33;
        return static_cast<uint32_t>(hash);
    }

    // The word of up to eight bytes at `at`, zeros after the text's end.
    static uint64_t WordAt(std::string_view text, size_t at) {
        const char* bytes = text.data() + at;
        const size_t left = text.size() - at;
        if (left >= sizeof(uint64_t))
            return Load<uint64_t>(bytes);
        // A short end is put together from loads of fixed sizes: a copy of a size known only
        // at run time is a call, and a word read back from what it wrote waits for the store.
        uint64_t word = 0;
        size_t done = 0;
        if (left & 4) {
            word = Load<uint32_t>(bytes);
            done = 4;
        }
        if (left & 2) {
            word |= static_cast<uint64_t>(Load<uint16_t>(bytes + done)) << (8 * done);
            done += 2;
        }
        if (left & 1)
            word |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[done])) << (8 * done);
        return word;
    }

private:
    template <typename Word>
    static Word Load(const char* at) {
        Word word;
        std::memcpy(&word, at, sizeof word);
        return word;
    }

    uint64_t hash_;
};

inline uint32_t NameHash(std::string_view text) {
    NameHasher hasher(text.size());
    for (size_t at = 0; at < text.size(); at += sizeof(uint64_t))
        hasher.Add(NameHasher::WordAt(text, at));
    return hasher.Finish();
}

}  // namespace varnhold
