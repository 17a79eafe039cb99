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

#include "package_like.h"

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
        const std::vector<uint8_t> bytes =
            varnhold::bench::PackageLikeBytes(size, static_cast<uint32_t>(i + 1));
        std::ofstream(cache / (std::string(key) + ".uxx"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        index << key << "=Package" << i << ".unr\r\n";
    }
    return index.good() ? 0 : 1;
}
