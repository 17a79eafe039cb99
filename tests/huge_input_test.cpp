// Huge and odd inputs: whatever the index or the registry holds, reading ends without a crash
// and within a small multiple of the input's size in memory.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "cache_catalog.h"
#include "game_folder.h"
#include "support/fixture_game.h"
#include "support/temp_folder.h"

namespace varnhold {
namespace {

// Kilobytes of a /proc/self/status field such as VmRSS or VmHWM.
long StatusKb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

// Runs `work` in a child; returns how far its resident memory rose above where it started (KB),
// or -1 when the child did not end normally or `work` returned false.
long PeakGrowthInChild(const std::function<bool()>& work) {
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        const long before = StatusKb("VmRSS");
        const bool ok = work();
        const long growth = ok ? StatusKb("VmHWM") - before : -1;
        (void)!::write(fds[1], &growth, sizeof growth);
        ::_exit(0);
    }
    ::close(fds[1]);
    long growth = -1;
    if (::read(fds[0], &growth, sizeof growth) != sizeof growth)
        growth = -1;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? growth : -1;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMeasuresMemory = false;  // the sanitizer's own bookkeeping swamps the figure
#else
constexpr bool kMeasuresMemory = true;
#endif

std::string HexKey(uint64_t n) {
    char key[33];
    std::snprintf(key, sizeof key, "%016llX%016llX",
                  static_cast<unsigned long long>(n * 2654435761u),
                  static_cast<unsigned long long>(n));
    return key;
}

TEST(HugeInputTest, AMillionEntryIndex) {
    test::TempFolder game;
    const std::string cache = game / "Cache/";
    std::string index = "[Cache]\r\n";
    constexpr int kEntries = 1000000;
    index.reserve(kEntries * 52);
    for (int i = 0; i < kEntries; ++i)
        index += HexKey(i) + "=DM-Map" + std::to_string(i) + ".unr\r\n";
    test::WriteFile(cache + "cache.ini", index);
    const long indexKb = static_cast<long>(index.size() / 1024);
    index = std::string();
    for (int i : {0, kEntries / 2, kEntries - 1})
        test::WriteFile(cache + HexKey(i) + ".uxx", "x");

    const long growth = PeakGrowthInChild([&] {
        const auto entries = ReadCacheCatalog(cache + "cache.ini", cache);
        return entries.size() == 3 && entries[2].FileName == "DM-Map999999.unr";
    });
    ASSERT_GE(growth, 0) << "reading failed or crashed";
    if (kMeasuresMemory) {
        EXPECT_LE(growth, 3 * indexKb) << "index of " << indexKb << " KB";
    }
}

TEST(HugeInputTest, ATenMegabyteLine) {
    test::TempFolder game;
    const std::string cache = game / "Cache/";
    const std::string name(10 * 1024 * 1024, 'n');
    test::WriteFile(cache + "cache.ini",
                    "[Cache]\nKEY=" + name + "\nNEXT=" + std::string(5 << 20, ' ') + "x.u\n");
    test::WriteFile(cache + "KEY.uxx", "x");
    test::WriteFile(cache + "NEXT.uxx", "x");
    const long growth = PeakGrowthInChild([&] {
        const auto entries = ReadCacheCatalog(cache + "cache.ini", cache);
        return entries.size() == 2 && entries[0].FileName == name && entries[1].FileName == "x.u";
    });
    ASSERT_GE(growth, 0);
    if (kMeasuresMemory) {
        EXPECT_LE(growth, 4 * 15 * 1024);
    }
}

TEST(HugeInputTest, BinaryGarbageNamedCacheIni) {
    test::TempFolder game;
    const std::string cache = game / "Cache/";
    std::mt19937 random(20261213);
    for (const char* prefix : {"", "\xFF\xFE", "\xFE\xFF", "\xEF\xBB\xBF", "[Cache]\n"}) {
        std::string bytes = prefix;
        for (int i = 0; i < (1 << 20); ++i)
            bytes += static_cast<char>(random() % 7 == 0 ? '\n' : random() & 0xFF);
        test::WriteFile(cache + "cache.ini", bytes);
        const long growth = PeakGrowthInChild([&] {
            for (const auto& entry : ReadCacheCatalog(cache + "cache.ini", cache)) {
                if (entry.StoredPath.empty())
                    return false;
            }
            return true;
        });
        EXPECT_GE(growth, 0) << "with prefix bytes " << std::string(prefix).size();
    }
}

TEST(HugeInputTest, AMegabyteRegistryValue) {
    test::TempFolder root;
    test::MakeWinePrefix(root / "prefix", root / "drive",
                         "\"Folder\"=\"C:\\\\" + std::string(1 << 20, 'u') + "\"");
    test::ScopedWinePrefix scoped(root / "prefix");
    EXPECT_EQ(GameFolderRegistryValue().size(), (1u << 20) + 3);
    EXPECT_EQ(LocateGameFolder(), std::nullopt);  // names no folder, and says so quietly
}

}  // namespace
}  // namespace varnhold
