// Writes a game folder for the redirect comparisons (bench/compare-redirect.sh): an Unreal
// Tournament cache whose COUNT stored files hold package-like bytes (package_like.h), TOTAL
// bytes in all, indexed as maps. The same arguments give the same bytes.
//
// Usage: varnhold_package_cache GAME COUNT TOTAL
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "package_like.h"

namespace {

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The header of a package of version 69 with no names, exports or imports, whose GUID's last
// part is `guidTail` (the others zero): the key "%032X" of `guidTail` names its stored file.
void StampHeader(std::vector<uint8_t>& bytes, uint32_t guidTail) {
    constexpr size_t kHeaderSize = 56;
    if (bytes.size() < kHeaderSize)
        bytes.resize(kHeaderSize);
    PutU32(bytes, 0, 0x9E2A83C1u);  // the package tag
    PutU32(bytes, 4, 69);           // version 69, licensee 0
    PutU32(bytes, 8, 0);            // flags
    for (size_t table = 0; table < 3; ++table) {
        PutU32(bytes, 12 + 8 * table, 0);            // count
        PutU32(bytes, 16 + 8 * table, kHeaderSize);  // offset
    }
    for (size_t part = 0; part < 3; ++part)
        PutU32(bytes, 36 + 4 * part, 0);
    PutU32(bytes, 48, guidTail);
    PutU32(bytes, 52, 0);  // no generations
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: varnhold_package_cache GAME COUNT TOTAL\n";
        return 2;
    }
    const std::filesystem::path cache = std::filesystem::path(argv[1]) / "Cache";
    const unsigned long count = std::stoul(argv[2]);
    const unsigned long long total = std::stoull(argv[3]);
    std::filesystem::create_directories(cache);
    std::filesystem::create_directories(std::filesystem::path(argv[1]) / "Maps");
    std::ofstream index(cache / "cache.ini", std::ios::binary);
    index << "[Cache]\r\n";
    for (unsigned long i = 0; i < count; ++i) {
        const size_t size = static_cast<size_t>(
            i + 1 < count ? total / count : total - total / count * (count - 1));
        char key[40];
        std::snprintf(key, sizeof key, "%032lX", 0x5EED0000ul + i);
        std::vector<uint8_t> bytes =
            varnhold::bench::PackageLikeBytes(size, static_cast<uint32_t>(i + 1));
        // Export and unpack check a stored file's header first and skip one that is damaged:
        // each starts as a package whose GUID is its key, with empty tables.
        StampHeader(bytes, 0x5EED0000u + static_cast<uint32_t>(i));
        std::ofstream(cache / (std::string(key) + ".uxx"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        index << key << "=Package" << i << ".unr\r\n";
    }
    return index.good() ? 0 : 1;
}
