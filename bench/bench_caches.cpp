#include "bench/bench_caches.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>

#include "bench/run_folder.h"

namespace varnhold::bench {

namespace {

// Written last, so a cache cut short by an interrupted run is made again rather than used.
constexpr const char* kCompleteMark = "complete";

GeneratedCache MakeOrFind(size_t entries) {
    const std::string gameFolder = RunFolder() + "/game-" + std::to_string(entries) + "/";
    const std::string mark = gameFolder + kCompleteMark;
    if (std::filesystem::exists(mark))
        return CacheLayout(gameFolder, entries);

    std::filesystem::remove_all(gameFolder);
    std::cerr << "Making a cache of " << entries << " entries in " << gameFolder << " ... "
              << std::flush;
    const auto start = std::chrono::steady_clock::now();
    GeneratedCache cache = GenerateCache(gameFolder, entries);
    std::ofstream(mark) << "made\n";
    // Let the new files reach the disk now, not while something is being timed.
    ::sync();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::cerr << took.count() << " s\n";
    return cache;
}

}  // namespace

const GeneratedCache& BenchCache(size_t entries) {
    static std::map<size_t, GeneratedCache> made;
    auto it = made.find(entries);
    if (it == made.end())
        it = made.emplace(entries, MakeOrFind(entries)).first;
    return it->second;
}

}  // namespace varnhold::bench
