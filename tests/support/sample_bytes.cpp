/*
 * Builds SampleBytes's input: a std::mt19937 seeded with `seed` picks one of four shapes per piece
 * and appends it until `size` is reached. The standard fixes that engine's sequence, so the same
 * size and seed always give the same bytes.
 */
#include "support/sample_bytes.h"

#include <algorithm>
#include <array>
#include <random>
#include <string_view>

namespace varnhold::test {

std::vector<uint8_t> SampleBytes(size_t size, uint32_t seed) {
    static constexpr std::array<std::string_view, 8> kWords = {
        "Engine", "Botpack", "Texture", "DM-Deck16][", "UnrealShare", "None", "Skin", "Class"};
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
        const size_t left = size - bytes.size();
        switch (random() % 4) {
            case 0: {  // a name, as a package's name table holds them
                const std::string_view word = kWords[random() % kWords.size()];
                // The length byte counts the word plus its closing zero: "Skin" gives 5, then
                // 'S','k','i','n',0.
                bytes.push_back(static_cast<uint8_t>(word.size() + 1));
                bytes.insert(bytes.end(), word.begin(), word.end());
                bytes.push_back(0);
                break;
            }
            case 1: {  // a run of one byte, long or short
                const size_t run = std::min<size_t>(left, 1 + random() % 700);
                // Two remainders of three give a run of zeros; otherwise the run repeats a random
                // byte.
                bytes.insert(bytes.end(), run, static_cast<uint8_t>(random() % 3 ? 0 : random()));
                break;
            }
            case 2:  // small numbers
                for (int i = 0; i < 24; ++i)
                    bytes.push_back(static_cast<uint8_t>(random() % 8));
                break;
            default:  // noise
                for (int i = 0; i < 16; ++i)
                    bytes.push_back(static_cast<uint8_t>(random()));
        }
    }
    // Names and the fixed 24- and 16-byte pieces can overshoot, so the tail is cut back to exactly
    // `size`.
    bytes.resize(size);
    return bytes;
}

}  // namespace varnhold::test
