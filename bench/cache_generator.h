#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace varnhold::bench {

// A game folder whose cache holds generated entries.
struct GeneratedCache {
    std::string gameFolder;   // ends in "/"
    std::string cacheFolder;  // gameFolder + "Cache/"
    std::string indexPath;    // cacheFolder + "cache.ini"
    size_t entries = 0;
};

// The folders of a generated cache at `gameFolder` (ending in "/"), made or not.
GeneratedCache CacheLayout(const std::string& gameFolder, size_t entries);

// Writes a cache as the game leaves it: "cache.ini" with a "[Cache]" section of `entries` lines
// KEY=RealName (CR LF, keys of 32 upper-case hex digits), and a small stored file KEY.uxx for
// each. The same seed gives the same cache.
GeneratedCache GenerateCache(const std::string& gameFolder, size_t entries, uint64_t seed = 1);

// The n-th key and real file name GenerateCache writes; names are unique per n.
std::string GeneratedKey(uint64_t n, uint64_t seed);
std::string GeneratedFileName(uint64_t n, uint64_t seed);

}  // namespace varnhold::bench
