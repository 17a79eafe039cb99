/*
 * Builds a synthetic byte stream of a requested size from one seeded mt19937, so the same seed and
 * size always give the same bytes. The stream is a fixed eight-byte start followed by blocks whose
 * kinds are drawn at random. Each block generator takes the shared generator by reference and
 * appends to the same buffer. The order of draws therefore fixes every later block: adding or
 * moving one draw changes all output after it. Multi-byte values go out little-endian through
 * AppendU32, and floats go out as their raw bit patterns.
 */
#include "package_like.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

namespace varnhold::bench {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes the low byte first, so 0x00070010 becomes 10 00 07 00.
void AppendU32(Bytes& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void AppendFloat(Bytes& out, float value) {
    uint32_t bits = 0;
    // memcpy copies the float's bit pattern without a type-punning cast; 1.0f goes out as 00 00 80
    // 3F.
    std::memcpy(&bits, &value, sizeof bits);
    AppendU32(out, bits);
}

void Names(Bytes& out, std::mt19937& random) {
    static constexpr std::array<std::string_view, 16> kParts = {
        "Dm",    "Deck", "Light", "Brush", "Mover",  "Texture", "Skin", "Player",
        "Start", "Path", "Node",  "Ammo",  "Health", "Zone",    "Info", "Sound"};
    // Each block holds between 200 and 999 names.
    const int count = 200 + int(random() % 800);
    for (int i = 0; i < count; ++i) {
        std::string name;
        // One to three parts per name, drawn with repetition, so a part can appear twice in one
        // name.
        for (int parts = 1 + int(random() % 3); parts > 0; --parts)
            name += kParts[random() % kParts.size()];
        if (random() % 3 == 0)
            name += std::to_string(random() % 100);
        // The length byte counts the trailing zero. The longest name is three seven-letter parts
        // plus two digits, 23 bytes and 24 with the zero, so the length always fits one byte.
        out.push_back(static_cast<uint8_t>(name.size() + 1));
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(0);
        // Three names in four get the first flags value and one in four gets the second.
        AppendU32(out, random() % 4 ? 0x00070010 : 0x00040000);
    }
}

// A palettized image: smooth shapes, a little grain, then its mipmaps.
void Texture(Bytes& out, std::mt19937& random) {
    // The side is 64, 128 or 256 pixels.
    const int size = 64 << (random() % 3);
    const double fx = 0.02 + (random() % 100) / 2000.0;
    const double fy = 0.02 + (random() % 100) / 2000.0;
    const int base = int(random() % 128);
    // Levels halve down to 8, so a 64-pixel image writes 4096 + 1024 + 256 + 64 = 5440 bytes. Step
    // scales the coordinates so each level samples the same shapes more coarsely.
    for (int level = size; level >= 8; level /= 2) {
        const int step = size / level;
        for (int y = 0; y < level; ++y) {
            for (int x = 0; x < level; ++x) {
                // shade lies within ±2, so shade * 30 moves base by at most ±60; a negative sum
                // wraps modulo 256 in the cast.
                const double shade = std::sin(x * step * fx) * std::cos(y * step * fy) +
                                     std::sin((x + y) * step * fx * 0.37);
                // One pixel in four gets -1, 0 or +1.
                const int grain = random() % 4 == 0 ? int(random() % 3) - 1 : 0;
                out.push_back(static_cast<uint8_t>(base + int(shade * 30) + grain));
            }
        }
    }
}

// 8-bit sound: a few tones and noise, which compresses little, as real sounds do.
void Sound(Bytes& out, std::mt19937& random) {
    // Each sound has 4000 to 23999 samples.
    const int samples = 4000 + int(random() % 20000);
    const double a = 0.01 + (random() % 100) / 1000.0;
    const double b = 0.003 + (random() % 100) / 3000.0;
    for (int i = 0; i < samples; ++i) {
        const double wave = 60 * std::sin(i * a) + 30 * std::sin(i * b);
        // The tones swing at most 90 around 128 and the noise adds -4 to +4, so samples stay
        // within 34..222 and never wrap.
        out.push_back(static_cast<uint8_t>(128 + int(wave) + int(random() % 9) - 4));
    }
}

// Vertices on a grid of 16 units, some off it, many shared by several faces, and unit
// normals.
void Vertices(Bytes& out, std::mt19937& random) {
    const int count = 200 + int(random() % 2000);
    std::vector<std::array<float, 3>> seen;
    for (int i = 0; i < count; ++i) {
        std::array<float, 3> vertex{};
        // Once any vertex exists, about half of later vertices repeat an earlier one, giving
        // repeated 12-byte runs.
        if (!seen.empty() && random() % 2 == 0) {
            vertex = seen[random() % seen.size()];
        } else {
            for (float& coordinate : vertex) {
                // Grid values run from -1024 to 1008 in steps of 16; one coordinate in eight gets
                // an extra 0.0 to 9.9.
                coordinate = 16.0f * float(int(random() % 128) - 64);
                if (random() % 8 == 0)
                    coordinate += float(random() % 100) / 10.0f;
            }
            seen.push_back(vertex);
        }
        for (const float coordinate : vertex)
            AppendFloat(out, coordinate);
        // normal 0..5 picks axis normal / 2 and is negative when odd; for example, 3 gives (0, -1,
        // 0).
        const int normal = int(random() % 6);
        for (int axis = 0; axis < 3; ++axis)
            AppendFloat(out, axis == normal / 2 ? (normal % 2 ? -1.0f : 1.0f) : 0.0f);
    }
}

// Records of small numbers, growing offsets and flags, as export and import tables hold.
void Tables(Bytes& out, std::mt19937& random) {
    const int count = 100 + int(random() % 1000);
    // The offset starts below 100000 and rises by 20 to 3019 per record, so offsets strictly
    // increase within a block.
    uint32_t offset = random() % 100000;
    for (int i = 0; i < count; ++i) {
        // Three single bytes per record, below 64, 8 and 200.
        out.push_back(static_cast<uint8_t>(random() % 64));
        out.push_back(static_cast<uint8_t>(random() % 8));
        out.push_back(static_cast<uint8_t>(random() % 200));
        offset += 20 + random() % 3000;
        AppendU32(out, offset);
        // Half the records get each flags value.
        AppendU32(out, random() % 2 ? 0x00070004 : 0x00000004);
    }
}

}  // namespace

std::vector<uint8_t> PackageLikeBytes(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    // Every output starts with these eight bytes, before any block.
    Bytes out = {0xC1, 0x83, 0x2A, 0x9E, 69, 0, 0, 0};
    // The last block may overshoot size. The largest block, a 256-pixel texture with its mips, is
    // 87,360 bytes, so the headroom holds any overshoot without reallocating.
    out.reserve(size + 300'000);
    while (out.size() < size) {
        // Block mix in percent: 8 name blocks, 42 textures, 7 sounds, 23 vertex runs, 15 tables
        // and 5 runs of 64 to 4159 zero bytes.
        const unsigned kind = random() % 100;
        if (kind < 8)
            Names(out, random);
        else if (kind < 50)
            Texture(out, random);
        else if (kind < 57)
            Sound(out, random);
        else if (kind < 80)
            Vertices(out, random);
        else if (kind < 95)
            Tables(out, random);
        else
            out.insert(out.end(), 64 + random() % 4096, 0);
    }
    // Cuts the overshoot so the result is exactly size bytes; a size under 8 even cuts the fixed
    // start.
    out.resize(size);
    return out;
}

}  // namespace varnhold::bench
