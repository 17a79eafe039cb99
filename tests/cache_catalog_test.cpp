#include "catalog/cache_catalog.h"

#include <gtest/gtest.h>

#include <map>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "catalog/transfer.h"
#include "tests/support/cache_snapshot.h"
#include "tests/support/fixture_game.h"
#include "tests/support/temp_folder.h"

namespace varnhold {
namespace {

// A game folder with a cache folder; stored files are made per key.
class CacheCatalogTest : public testing::Test {
protected:
    void SetUp() override { test::MakeFolders(cache_); }
    void Store(const std::string& key) { test::WriteFile(cache_ + key + ".uxx", "stored " + key); }
    void Index(const std::string& text) { test::WriteFile(index_, text); }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : ReadCacheCatalog(index_, cache_, test::UnrealTournamentNaming()))
            names.emplace_back(entry.FileName);
        return names;
    }

    test::TempFolder game_;
    const std::string cache_ = game_ / "Cache/";
    const std::string index_ = cache_ + "cache.ini";
};

TEST_F(CacheCatalogTest, MissingIndexOrSectionGivesNothing) {
    Store("AAA");
    EXPECT_TRUE(Names().empty());
    Index("[Other]\nAAA=DM-Deck.unr\n");
    EXPECT_TRUE(Names().empty());
    Index("");
    EXPECT_TRUE(Names().empty());
}

TEST_F(CacheCatalogTest, OnlyKeysWithStoredFilesInIndexOrder) {
    Store("K1");
    Store("K3");
    Store("K4");
    Index("[Cache]\nK1=Zeta.unr\nK2=Missing.utx\nK3=Alpha.u\nK4=\n");
    const auto entries = ReadCacheCatalog(index_, cache_, test::UnrealTournamentNaming());
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].FileName, "Zeta.unr");  // not sorted by name
    EXPECT_EQ(entries[1].FileName, "Alpha.u");
    EXPECT_EQ(entries[2].FileName, "");  // an empty name still carries its stored file
    EXPECT_EQ(entries[2].StoredPath, cache_ + "K4.uxx");
    EXPECT_EQ(entries[0].StoredName, "K1");
}

TEST_F(CacheCatalogTest, KeysAreJoinedToTheCacheFolderAsRead) {
    Store("AbC");
    Index("[Cache]\nAbC=A.unr\n");
    const auto entries = ReadCacheCatalog(index_, cache_, test::UnrealTournamentNaming());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].StoredPath, cache_ + "AbC.uxx");
}

TEST_F(CacheCatalogTest, StoredFileInAnotherCaseIsFound) {
    test::WriteFile(cache_ + "abcdef.UXX", "x");
    Index("[Cache]\nABCDEF=A.unr\n");
    const auto entries = ReadCacheCatalog(index_, cache_, test::UnrealTournamentNaming());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].StoredPath, cache_ + "abcdef.UXX");
}

TEST_F(CacheCatalogTest, WildcardKeysFindNothingButThemselves) {
    Store("REAL");
    Index("[Cache]\n*=Star.unr\n?EAL=Q.unr\nRE[A]L=B.unr\nREAL=Real.unr\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"Real.unr"});
}

TEST_F(CacheCatalogTest, OldStoredFilesAreListed) {
    Store("OLD");
    test::SetModificationTime(cache_ + "OLD.uxx", 0);  // 1970
    Index("[Cache]\nOLD=Old.unr\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"Old.unr"});
}

TEST_F(CacheCatalogTest, KeysThatLeaveTheCacheFolderNameNothing) {
    test::WriteFile(game_ / "Secret.uxx", "outside");
    test::MakeFolders(cache_ + "sub");
    test::WriteFile(cache_ + "sub/In.uxx", "inside a subfolder");
    Index("[Cache]\n../Secret=S.unr\nsub/In=I.unr\n");
    EXPECT_TRUE(Names().empty());
}

TEST_F(CacheCatalogTest, FoldersAreNotStoredFiles) {
    test::MakeFolders(cache_ + "DIR.uxx");
    Store("FILE");
    Index("[Cache]\nDIR=D.unr\nFILE=F.unr\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"F.unr"});
}

#ifndef _WIN32  // symbolic links, which Wine does not make
TEST_F(CacheCatalogTest, BrokenLinksAreNotStoredFilesAndLinksAreFollowed) {
    ASSERT_EQ(::symlink("nowhere", (cache_ + "DANGLING.uxx").c_str()), 0);
    test::WriteFile(game_ / "target", "linked");
    ASSERT_EQ(::symlink((game_ / "target").c_str(), (cache_ + "LINK.uxx").c_str()), 0);
    Index("[Cache]\nDANGLING=B.unr\nLINK=L.unr\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"L.unr"});
}
#endif

// Keys are looked up on a second thread and handed over in batches; a large index mixes every
// kind of answer across the batches, and each entry keeps its place and its own stored file.
TEST_F(CacheCatalogTest, ALargeIndexGivesEveryAnswerInIndexOrder) {
    std::string index = "[Cache]\n";
    std::vector<std::string> expected;
    std::vector<std::string> paths;
    for (int i = 0; i < 7000; ++i) {
        const std::string key = "K" + std::to_string(i);
        const std::string name = "F" + std::to_string(i) + ".unr";
        if (i % 1000 == 999) {
            index += "sub/" + key + "=" + name + "\n";  // names no stored file
            continue;
        }
        index += key + "=" + name + "\n";
        if (i % 7 == 0)
            continue;  // no stored file
        const std::string stored = i % 11 == 3 ? "k" + std::to_string(i) + ".UXX" : key + ".uxx";
        test::WriteFile(cache_ + stored, key);
        expected.push_back(name);
        paths.push_back(cache_ + stored);
    }
    Index(index);
    const auto entries = ReadCacheCatalog(index_, cache_, test::UnrealTournamentNaming());
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        ASSERT_EQ(entries[i].FileName, expected[i]) << i;
        ASSERT_EQ(entries[i].StoredPath, paths[i]) << i;
    }
}

// A cache folder in `game` holding `stored` (each file's name as its bytes) and an index of
// `text`; its path, ending in a separator.
std::string MakeCacheHolding(const test::TempFolder& game, const std::vector<std::string>& stored,
                             const std::string& text) {
    const std::string cache = game / "Cache/";
    test::MakeFolders(cache);
    for (const std::string& name : stored)
        test::WriteFile(cache + name, name);
    test::WriteFile(cache + "cache.ini", text);
    return cache;
}

// What the catalog finds in that cache: each entry's real name and stored path.
std::vector<std::pair<std::string, std::string>> CatalogPairs(const std::string& cache,
                                                              const StoredFileNaming& naming) {
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& entry : ReadCacheCatalog(cache + "cache.ini", cache, naming))
        found.emplace_back(entry.FileName, entry.StoredPath);
    return found;
}

// The window's read (room made first, then the entries) waits for every lookup and may give
// the folder's listing back before the first entry; it must find exactly what the catalog does,
// also where a stored file is there only in another letter case and the listing is still needed.
TEST_F(CacheCatalogTest, ReadingWithRoomMadeFirstFindsWhatTheCatalogFinds) {
    const struct {
        const char* name;
        std::vector<std::string> stored;
        std::string index;
    } cases[] = {
        {"every key under its own name", {"K1.uxx", "K2.uxx"}, "[Cache]\nK1=A.unr\nK2=B.u\n"},
        {"some missing or naming nothing",
         {"K1.uxx", "K3.uxx"},
         "[Cache]\nK1=A.unr\nK2=B.u\nsub/K3=C.u\nK3=D.utx\n"},
        {"one in another case", {"K1.uxx", "k2.UXX"}, "[Cache]\nK1=A.unr\nK2=B.u\n"},
        {"only ones in another case", {"k1.UXX"}, "[Cache]\nK1=A.unr\n"},
        {"no section", {"K1.uxx"}, "[Other]\nK1=A.unr\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder game;
        const std::string cache = MakeCacheHolding(game, c.stored, c.index);
        const std::string index = cache + "cache.ini";
        const auto expected = CatalogPairs(cache, test::UnrealTournamentNaming());
        std::vector<std::pair<std::string, std::string>> read;
        size_t bound = 0;
        ForEachCachedFile(
            index, cache, test::UnrealTournamentNaming(),
            [&](const CacheEntryBounds& bounds) { bound = bounds.entries; },
            [&](const CacheEntry& entry) { read.emplace_back(entry.FileName, entry.StoredPath); });
        EXPECT_EQ(read, expected);
        EXPECT_GE(bound, read.size());
    }
}

// A reader that prepares each entry's work while the folder is being read (list's lines) must
// end with exactly the catalog's entries: what it prepared for a stored file found under the
// key's own name, the entry itself for one found otherwise (another letter case, or a numbered
// key's own name where its GUID's file is missing), nothing for one not found. Large enough that
// the keys may come while the folder is still being listed.
TEST(CachedFilesPrepared, EndWithExactlyTheCatalogsEntries) {
    const StoredFileNaming numbered{".uxx", true};
    const struct {
        const char* name;
        StoredFileNaming naming;
        std::vector<std::string> stored;
        std::string index;
    } cases[] = {
        {"every key under its own name",
         test::UnrealTournamentNaming(),
         {"K1.uxx", "K2.uxx"},
         "[Cache]\nK1=A.unr\nK2=B.u\n"},
        {"missing, in another case, naming nothing",
         test::UnrealTournamentNaming(),
         {"K1.uxx", "k3.UXX", "K5.uxx"},
         "[Cache]\nK1=A.unr\nK2=B.u\nK3=C.u\nsub/K5=D.utx\nK5=E.utx\n"},
        {"numbered keys sharing a GUID, and one whose GUID's file is missing",
         numbered,
         {"0123456789ABCDEF0123456789ABCDEF.uxx", "FEDCBA9876543210FEDCBA9876543210-2.uxx"},
         "[Cache]\n0123456789ABCDEF0123456789ABCDEF-1=A.unr\n"
         "0123456789ABCDEF0123456789ABCDEF-2=B.unr\nFEDCBA9876543210FEDCBA9876543210-2=C.u\n"},
        {"no section", test::UnrealTournamentNaming(), {"K1.uxx"}, "[Other]\nK1=A.unr\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> stored = c.stored;
        std::string text = c.index;
        // Many more keys, every third with a stored file, so that the listing takes a while.
        for (int i = 0; i < 6000; ++i) {
            const std::string key = "Z" + std::to_string(i);
            if (text.find("[Cache]") != std::string::npos)
                text += key + "=Z" + std::to_string(i) + ".u\n";
            if (i % 3 == 0)
                stored.push_back(key + ".uxx");
        }
        test::TempFolder game;
        const std::string cache = MakeCacheHolding(game, stored, text);
        const std::string index = cache + "cache.ini";
        const auto expected = CatalogPairs(cache, c.naming);

        std::map<size_t, std::pair<std::string, std::string>> preparedEntries;
        std::vector<std::pair<std::string, std::string>> read;
        size_t lastPlace = 0;
        bool inOrder = true;
        const auto seen = [&](size_t place) {
            inOrder = inOrder && (read.empty() || place > lastPlace);
            lastPlace = place;
        };
        ForEachCachedFile(
            index, cache, c.naming,
            [&](size_t place, const CacheEntry& entry) {
                preparedEntries[place] = {std::string(entry.FileName),
                                          std::string(entry.StoredPath)};
                return preparedEntries.size() < 4000;  // then no more: the rest as they come
            },
            [&](size_t place) {
                seen(place);
                ASSERT_EQ(preparedEntries.count(place), 1u) << place;
                read.push_back(preparedEntries[place]);
            },
            [&](size_t place, const CacheEntry& entry) {
                seen(place);
                read.emplace_back(entry.FileName, entry.StoredPath);
            });
        EXPECT_EQ(read, expected);
        EXPECT_TRUE(inOrder);
    }
}

// A caller that stops at an error (the window's list out of room) gets its error back at once,
// and no lookup is left running behind it.
TEST_F(CacheCatalogTest, AnErrorWhileVisitingEndsTheRead) {
    std::string index = "[Cache]\n";
    for (int i = 0; i < 20000; ++i) {
        index += "K" + std::to_string(i) + "=F.unr\n";
        if (i < 10)
            Store("K" + std::to_string(i));
    }
    Index(index);
    int visited = 0;
    EXPECT_THROW(ForEachCachedFile(index_, cache_, test::UnrealTournamentNaming(),
                                   [&](const CacheEntry&) {
                                       if (++visited == 3)
                                           throw std::runtime_error("Unable to insert an item");
                                   }),
                 std::runtime_error);
    EXPECT_EQ(visited, 3);
}

TEST_F(CacheCatalogTest, ReadingLeavesTheCacheUntouched) {
    Store("AAA");
    Index("[Cache]\nAAA=A.unr\nBBB=B.unr\n");
    const test::FolderSnapshot before(game_.Path());
    EXPECT_EQ(Names().size(), 1u);
    test::ExpectUnchanged(before, game_.Path());
}

TEST(CacheFolderTest, CacheFolderAndIndexAreFoundInAnyCase) {
    test::TempFolder game;
    EXPECT_EQ(CacheFolderOf(game.Path()), game / "cache/");
    test::WriteFile(game / "CACHE/Cache.INI", "");
    EXPECT_EQ(CacheFolderOf(game.Path()), game / "CACHE/");
    EXPECT_EQ(CacheIndexOf(game / "CACHE/"), game / "CACHE/Cache.INI");
    EXPECT_EQ(CacheIndexOf(game / "elsewhere/"), game / "elsewhere/cache.ini");
}

#ifdef _WIN32  // "\\" between folders, the file system's own case, keys leading out: Windows'
TEST(CacheFolderTest, WindowsFindsTheCacheInAnyCaseAndCopiesWithBackslashes) {
    const std::string greek =
        "\xCE\x9A\xCF\x81\xCE\xAE\xCF\x84\xCE\xB7.unr";  // beyond the code page
    test::TempFolder game;
    test::WriteFile(game / "CACHE\\Cache.INI",
                    "[Cache]\r\nA1=DM-Deck.unr\r\nB2=" + greek + "\r\nC3=Missing.u\r\n");
    test::WriteFile(game / "CACHE\\a1.UXX", "deck");
    test::WriteFile(game / "CACHE\\B2.uxx", "unicode");
    test::MakeFolders(game / "Maps");

    const std::string cacheDir = CacheFolderOf(game.Path());
    EXPECT_EQ(cacheDir, game / "CACHE\\");
    const CacheCatalog catalog =
        ReadCacheCatalog(CacheIndexOf(cacheDir), cacheDir, test::UnrealTournamentNaming());
    ASSERT_EQ(catalog.size(), 2u);
    EXPECT_EQ(catalog[0].FileName, "DM-Deck.unr");
    // The file system finds "A1.uxx" as "a1.UXX" itself: the path may keep the index's case.
    EXPECT_EQ(test::ReadFile(std::string(catalog[0].StoredPath)), "deck");
    EXPECT_EQ(catalog[1].FileName, greek);

    for (const CacheEntry& entry : catalog) {
        const TransferResult result =
            TransferRun(test::UnrealTournamentRouting())
                .TransferCachedFile(
                    std::string(entry.FileName), std::string(entry.StoredPath), game.Path(), false,
                    [](const ReplaceQuestionFacts&) { return ReplaceChoice::Keep; });
        EXPECT_EQ(result.status, TransferStatus::Copied) << result.reason;
    }
    EXPECT_EQ(test::ReadFile(game / "Maps\\DM-Deck.unr"), "deck");
    EXPECT_EQ(test::ReadFile(game / ("Maps\\" + greek)), "unicode");
}

TEST(CacheFolderTest, WindowsKeysThatWouldLeaveTheCacheNameNoStoredFile) {
    test::TempFolder game;
    test::WriteFile(
        game / "Cache\\cache.ini",
        "[Cache]\r\n..\\Outside=Out.unr\r\n../Outside=Out2.unr\r\nC:Outside=Out3.unr\r\n");
    test::WriteFile(game / "Outside.uxx", "not in the cache");
    test::WriteFile(game / "Cache\\C", "");
    const std::string cacheDir = CacheFolderOf(game.Path());
    EXPECT_TRUE(
        ReadCacheCatalog(CacheIndexOf(cacheDir), cacheDir, test::UnrealTournamentNaming()).empty());
}
#endif

}  // namespace
}  // namespace varnhold
