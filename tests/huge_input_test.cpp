// Huge and odd inputs: whatever the index or the registry holds, reading ends without a crash
// and within a small multiple of the input's size in memory.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <thread>

#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "catalog/cache_catalog.h"
#include "game/game_folder.h"
#include "platform/registry/wine_registry.h"
#include "tests/support/fixture_game.h"
#include "tests/support/sanitizers.h"
#include "tests/support/temp_folder.h"

namespace varnhold {
namespace {

#ifndef _WIN32
// Memory is measured, and limited, through Linux's /proc and a child of its own for each reading.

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

// The sanitizer's own bookkeeping swamps the figure.
constexpr bool kMeasuresMemory = !test::kUnderAddressSanitizer;

// Lets this process map at most `extraKb` more than it has mapped now, so that a reader that
// reserves far more than it uses fails here (with bad_alloc) as it would on a smaller machine.
// Not under the sanitizer, which maps terabytes of shadow memory.
void LimitAddressSpaceGrowthTo(long extraKb) {
    if (!kMeasuresMemory)
        return;
#if defined(__GLIBC__)
    // The catalog reads on a second thread; glibc would reserve 64 MiB of address space for
    // that thread's own heap whenever the first one is busy as it starts, which is no memory
    // of the reader's and, depending on timing, would run the limit out.
    ::mallopt(M_ARENA_MAX, 1);
#endif
    const rlim_t limit = static_cast<rlim_t>(StatusKb("VmSize") + extraKb) * 1024;
    const rlimit limits{limit, limit};
    ::setrlimit(RLIMIT_AS, &limits);
}

// Runs `work` in a child; true when it ended with `work` returning true within 20 seconds
// (a reader blocked for ever is killed).
bool EndsInChild(const std::function<bool()>& work) {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(work() ? 0 : 1);
    for (int waited = 0; waited < 2000; ++waited) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return false;
}

#else
// On Windows the readings run in the test's own process, for their answers alone.
constexpr bool kMeasuresMemory = false;

long PeakGrowthInChild(const std::function<bool()>& work) {
    return work() ? 0 : -1;
}

void LimitAddressSpaceGrowthTo(long) {}
#endif

// A deep folder whose path is about `length` characters long, made on disk.
std::string DeepFolder(const std::string& base, size_t length) {
    std::string path = base;
    while (path.size() + 251 < length)
        path.append(250, 'd').append("/");
    test::MakeFolders(path);
    return path;
}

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
        const auto entries =
            ReadCacheCatalog(cache + "cache.ini", cache, test::UnrealTournamentNaming());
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
        const auto entries =
            ReadCacheCatalog(cache + "cache.ini", cache, test::UnrealTournamentNaming());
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
            for (const auto& entry :
                 ReadCacheCatalog(cache + "cache.ini", cache, test::UnrealTournamentNaming())) {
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
    EXPECT_EQ(GameFolderRegistryValue(test::UnrealTournament()).size(),
              test::RecordedText(root / "drive", "C:\\" + std::string(1 << 20, 'u')).size());
    EXPECT_EQ(test::LocatedGameFolder(), std::nullopt);  // names no folder, and says so quietly
}

#ifndef _WIN32  // a named pipe in a folder: Linux's
// A named pipe, or anything else that is not a regular file, where an index or registry file is
// expected: every reader refuses it at once rather than waiting for a writer that never comes.
TEST(HugeInputTest, ReadersNeverWaitOnWhatIsNotARegularFile) {
    test::TempFolder root;
    const std::string cache = root / "game/Cache/";
    test::MakeFolders(cache);
    test::WriteFile(cache + "K.uxx", "x");
    ASSERT_EQ(::mkfifo((cache + "cache.ini").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((root / "system.reg").c_str(), 0600), 0);
    test::MakeFolders(root / "folder.ini");

    const struct {
        const char* what;
        std::function<bool()> read;
    } cases[] = {
        {"catalog",
         [&] {
             return ReadCacheCatalog(cache + "cache.ini", cache, test::UnrealTournamentNaming())
                 .empty();
         }},
        {"catalog, one at a time",
         [&] {
             bool any = false;
             ForEachCachedFile(cache + "cache.ini", cache, test::UnrealTournamentNaming(),
                               [&](const CacheEntry&) { any = true; });
             return !any;
         }},
        {"catalog that must say why",
         [&] {
             try {
                 ReadCacheCatalog(cache + "cache.ini", cache, test::UnrealTournamentNaming(),
                                  UnreadableIndex::Throws);
             } catch (const CacheIndexError& error) {
                 return std::string(error.what()) ==
                        "cannot read " + cache + "cache.ini: not a regular file";
             }
             return false;
         }},
        {"profile file",
         [&] { return ProfileFile::Read(cache + "cache.ini").ReadSection("Cache").empty(); }},
        {"registry", [&] { return !WineRegistryFile::Load(root / "system.reg").has_value(); }},
        {"folder as profile file",
         [&] {
             std::string problem;
             return !ProfileFile::Load(root / "folder.ini", problem) &&
                    problem == "not a regular file";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(EndsInChild(c.read));
    }
}
#endif

// The catalog holds the index and the paths of the files it found, never room for a path per
// key: with a game folder deep enough for paths of about 3,800 characters and 200,000 keys
// (three of them present), reading stays within a small multiple of the index.
TEST(HugeInputTest, ALongCachePathCostsNothingPerMissingKey) {
    test::TempFolder root;
    const std::string cache = DeepFolder(root.Path(), 3800) + "Cache/";
    std::string index = "[Cache]\r\n";
    constexpr int kEntries = 200000;
    for (int i = 0; i < kEntries; ++i)
        index += HexKey(i) + "=DM-Map" + std::to_string(i) + ".unr\r\n";
    test::WriteFile(cache + "cache.ini", index);
    const long indexKb = static_cast<long>(index.size() / 1024);
    index = std::string();
    for (int i : {0, kEntries / 2, kEntries - 1})
        test::WriteFile(cache + HexKey(i) + ".uxx", "x");

    const long whole = PeakGrowthInChild([&] {
        LimitAddressSpaceGrowthTo(3 * indexKb + 64 * 1024);
        const auto entries =
            ReadCacheCatalog(cache + "cache.ini", cache, test::UnrealTournamentNaming());
        return entries.size() == 3 &&
               entries[2].StoredPath == cache + HexKey(kEntries - 1) + ".uxx";
    });
    const long streamed = PeakGrowthInChild([&] {
        LimitAddressSpaceGrowthTo(3 * indexKb + 64 * 1024);
        size_t found = 0;
        ForEachCachedFile(cache + "cache.ini", cache, test::UnrealTournamentNaming(),
                          [&](const CacheEntry&) { ++found; });
        return found == 3;
    });
    ASSERT_GE(whole, 0) << "reading failed or ran out of address space";
    ASSERT_GE(streamed, 0) << "reading failed or ran out of address space";
    if (kMeasuresMemory) {
        EXPECT_LE(whole, 3 * indexKb) << "index of " << indexKb << " KB";
        EXPECT_LE(streamed, 3 * indexKb) << "index of " << indexKb << " KB";
    }
}

// A large system.reg, as a prefix with many programs has: the registry reader holds little
// more than the file.
TEST(HugeInputTest, ALargeRegistryFileCostsASmallMultipleOfItsSize) {
    test::TempFolder root;
    std::string text = "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n";
    for (int i = 0; i < 150000; ++i) {
        const std::string n = std::to_string(i);
        text += "[Software\\\\Vendor" + n +
                "\\\\Product\\\\Settings] 1797153157\n#time=1dd8ae218fd5a16\n"
                "\"Name\"=\"Value " +
                n +
                "\"\n\"Count\"=dword:0000002a\n"
                "\"Blob\"=hex:01,02,03,04,05,06,07,08\n@=\"default\"\n\n";
    }
    text +=
        "[Software\\\\Unreal Technology\\\\Installed Apps\\\\UnrealTournament] 1797153157\n"
        "\"Folder\"=\"C:\\\\UnrealTournament\"\n";
    test::WriteFile(root / "system.reg", text);
    const long fileKb = static_cast<long>(text.size() / 1024);
    text = std::string();

    const long growth = PeakGrowthInChild([&] {
        const std::optional<WineRegistryFile> file = WineRegistryFile::Load(root / "system.reg");
        return file &&
               GameFolderValueFrom(*file, test::UnrealTournament()) == "C:\\UnrealTournament" &&
               file->Value("Software\\Vendor149999\\Product\\Settings", "count").has_value();
    });
    ASSERT_GE(growth, 0) << "reading failed or crashed";
    if (kMeasuresMemory) {
        EXPECT_LE(growth, 3 * fileKb) << "system.reg of " << fileKb << " KB";
    }
}

}  // namespace
}  // namespace varnhold
