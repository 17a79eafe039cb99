#include "catalog/transfer.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "catalog/cache_catalog.h"
#include "tests/support/cache_snapshot.h"
#include "tests/support/fixture_game.h"
#ifndef _WIN32
#include "tests/support/file_permissions.h"
#endif
#include "tests/support/package_writer.h"
#include "tests/support/temp_folder.h"

namespace varnhold {
namespace {

TEST(IsPlainFileNameTest, RefusesAnythingThatCouldLeaveItsFolder) {
    for (const char* name :
         {"DM-Deck.unr", "CTF-Face][.unr", "a b.u", "..x.u", "Caf\xC3\xA9.unr"}) {
        EXPECT_TRUE(IsPlainFileName(name)) << name;
    }
    for (const char* name : {"", ".", "..", "../x.unr", "a/b.unr", "a\\b.unr", "C:x.unr",
                             "tab\t.unr", "nl\n.unr", "\x1f.unr"}) {
        EXPECT_FALSE(IsPlainFileName(name)) << name;
    }
}

TEST(ReplaceQuestionTest, NamesTheFile) {
    EXPECT_EQ(ReplaceQuestion("DM-Deck.unr"), "File DM-Deck.unr already exists, replace it?");
}

namespace fs = std::filesystem;

ReplaceChoice Yes(const ReplaceQuestionFacts&) {
    return ReplaceChoice::Replace;
}

ReplaceChoice No(const ReplaceQuestionFacts&) {
    return ReplaceChoice::Keep;
}

#ifndef _WIN32  // symbolic links, which Wine does not make
// A symbolic link to a folder standing where the file goes is replaced as a link after Yes, and
// kept after No; the folder it points to is never written into.
TEST(TransferCachedFileTest, ALinkToAFolderInTheWayIsReplacedAsALink) {
    for (const bool answer : {true, false}) {
        SCOPED_TRACE(answer ? "Yes" : "No");
        test::TempFolder root;
        test::WriteFile(root / "Cache/K.uxx", "new map");
        test::WriteFile(root / "elsewhere/Inside.unr", "inside");
        test::MakeFolders(root / "game/Maps");
        fs::create_directory_symlink(root / "elsewhere", root / "game/Maps/DM-Deck.unr");
        const test::FolderSnapshot elsewhereBefore(root / "elsewhere");
        std::vector<std::string> asked;

        const TransferResult result =
            TransferRun(test::UnrealTournamentRouting())
                .TransferCachedFile("DM-Deck.unr", root / "Cache/K.uxx", root / "game/", false,
                                    [&](const ReplaceQuestionFacts& facts) {
                                        asked.push_back(facts.fileName);
                                        return answer ? ReplaceChoice::Replace
                                                      : ReplaceChoice::Keep;
                                    });

        EXPECT_EQ(asked, std::vector<std::string>{"DM-Deck.unr"});
        EXPECT_EQ(result.reason, "");
        EXPECT_EQ(result.status, answer ? TransferStatus::Copied : TransferStatus::Kept);
        EXPECT_EQ(fs::is_symlink(root / "game/Maps/DM-Deck.unr"), !answer);
        if (answer) {
            EXPECT_EQ(test::ReadFile(root / "game/Maps/DM-Deck.unr"), "new map");
        }
        test::ExpectUnchanged(elsewhereBefore, root / "elsewhere");
    }
}
#endif

// Whichever way a destination leads into the cache folder, nothing is written there: the file
// fails with the reason, and not even a content folder is made.
TEST(TransferCachedFileTest, RefusesEveryDestinationInsideTheCacheFolder) {
    struct Row {
        const char* what;
        std::string base;  // below the temporary folder
        bool createFolders;
        std::function<void(const test::TempFolder&)> prepare;
    };
    std::vector<Row> rows = {
        {"export into the cache folder", "game/Cache/", true, nullptr},
        {"export into a folder inside it", "game/Cache/Old/", true,
         [](const test::TempFolder& root) { test::MakeFolders(root / "game/Cache/Old"); }},
    };
#ifndef _WIN32  // symbolic links, which Wine does not make
    rows.insert(rows.end(),
                {
                    {"export into a link to it", "link/", true,
                     [](const test::TempFolder& root) {
                         fs::create_directory_symlink(root / "game/Cache", root / "link");
                     }},
                    {"export through a content folder linked to it", "out/", true,
                     [](const test::TempFolder& root) {
                         test::MakeFolders(root / "out");
                         fs::create_directory_symlink(root / "game/Cache", root / "out/maps");
                     }},
                    {"install into Maps linked to it", "game/", false,
                     [](const test::TempFolder& root) {
                         fs::create_directory_symlink(root / "game/Cache", root / "game/Maps");
                     }},
                    {"install into Maps linked to a folder inside it", "game/", false,
                     [](const test::TempFolder& root) {
                         test::MakeFolders(root / "game/Cache/Sub");
                         fs::create_directory_symlink(root / "game/Cache/Sub", root / "game/Maps");
                     }},
                });
#endif
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        test::TempFolder root;
        test::WriteFile(root / "game/Cache/K.uxx", "new map");
        test::WriteFile(root / "game/Cache/cache.ini", "[Cache]\r\nK=DM-Deck.unr\r\n");
        if (row.prepare)
            row.prepare(root);
        const test::FolderSnapshot cacheBefore(root / "game/Cache");

        const TransferResult result =
            TransferRun(test::UnrealTournamentRouting())
                .TransferCachedFile("DM-Deck.unr", root / "game/Cache/K.uxx", root / row.base,
                                    row.createFolders, Yes);

        EXPECT_EQ(result.status, TransferStatus::Failed);
        EXPECT_EQ(result.reason, "the destination is inside the cache folder");
        test::ExpectUnchanged(cacheBefore, root / "game/Cache");
    }
}

// A folder whose name merely begins like the cache folder's is not inside it.
TEST(TransferCachedFileTest, AFolderBesideTheCacheIsNotInsideIt) {
    test::TempFolder root;
    test::WriteFile(root / "game/Cache/K.uxx", "new map");
    test::MakeFolders(root / "game/Cache2");

    const TransferResult result = TransferRun(test::UnrealTournamentRouting())
                                      .TransferCachedFile("DM-Deck.unr", root / "game/Cache/K.uxx",
                                                          root / "game/Cache2/", true, No);

    EXPECT_EQ(result.status, TransferStatus::Copied) << result.reason;
    EXPECT_EQ(test::ReadFile(root / "game/Cache2/maps/DM-Deck.unr"), "new map");
}

// Reasons name a content folder as it stands on disk, or as it would be made.
TEST(TransferCachedFileTest, NamesContentFoldersAsTheyStandOnDisk) {
    struct Row {
        const char* what;
        std::function<void(const std::string&)> prepare;  // given the base folder
        std::string reason;
    };
    const std::vector<Row> rows = {
        {"missing", [](const std::string&) {}, "the folder maps does not exist"},
        {"a file in its place",
         [](const std::string& base) { test::WriteFile(base + "MAPS", "not a folder"); },
         "the content folder MAPS is not a folder"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        test::TempFolder root;
        test::WriteFile(root / "Cache/K.uxx", "new map");
        test::MakeFolders(root / "game/Textures");
        row.prepare(root / "game/");

        const TransferResult result = TransferRun(test::UnrealTournamentRouting())
                                          .TransferCachedFile("DM-Deck.unr", root / "Cache/K.uxx",
                                                              root / "game/", false, Yes);

        EXPECT_EQ(result.status, TransferStatus::Failed);
        EXPECT_EQ(result.reason, row.reason);
    }
}

#ifndef _WIN32  // permission bits
// A content folder that cannot be listed is not one that does not exist: each reason says
// which, naming the folder as it stands on disk. A game folder that cannot be listed still
// leads to its content folders as the game ships them.
TEST(TransferCachedFileTest, TellsAFolderThatCannotBeListedFromOneThatDoesNotExist) {
    struct Row {
        const char* what;
        const char* folder;  // made in the game folder
        mode_t folderMode;
        mode_t gameMode;
        std::string reason;  // "" when the file is copied
    };
    const Row rows[] = {
        {"a folder that cannot be listed", "Maps", 0300, 0755,
         "cannot list the folder Maps: permission denied"},
        {"a folder that cannot be opened at all", "Maps", 0, 0755,
         "cannot list the folder Maps: permission denied"},
        {"a game folder that cannot be listed, Maps as shipped", "Maps", 0755, 0311, ""},
        {"a game folder that cannot be listed, MAPS", "MAPS", 0755, 0311,
         "cannot list game to find the folder maps: permission denied"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        test::TempFolder root;
        test::WriteFile(root / "Cache/K.uxx", "new map");
        const std::string game = root / "game/";
        test::MakeFolders(game + row.folder);
        ASSERT_EQ(::chmod((game + row.folder).c_str(), row.folderMode), 0);
        ASSERT_EQ(::chmod(game.c_str(), row.gameMode), 0);
        const test::ScopedFilePermissions permissions;
        if (!permissions.Unenforced().empty())
            GTEST_SKIP() << permissions.Unenforced();

        const TransferResult result =
            TransferRun(test::UnrealTournamentRouting())
                .TransferCachedFile("DM-Deck.unr", root / "Cache/K.uxx", game, false, Yes);

        if (row.reason.empty()) {
            EXPECT_EQ(result.status, TransferStatus::Copied) << result.reason;
            EXPECT_EQ(result.destination, game + "Maps/DM-Deck.unr");
        } else {
            EXPECT_EQ(result.status, TransferStatus::Failed);
            EXPECT_EQ(result.reason, row.reason);
        }
    }
}
#endif

// A run lists a folder once and counts in what it adds: a second file whose name differs only
// in case from one the run just copied finds it, asks, and replaces it rather than landing
// beside it.
TEST(TransferRunTest, FindsTheFilesItAddedWithoutRegardToCase) {
    test::TempFolder root;
    test::WriteFile(root / "Cache/A.uxx", "first");
    test::WriteFile(root / "Cache/B.uxx", "second");
    test::MakeFolders(root / "game/Maps");
    std::vector<std::string> asked;
    const ConfirmReplace confirm = [&](const ReplaceQuestionFacts& facts) {
        asked.push_back(facts.fileName);
        return ReplaceChoice::Replace;
    };

    TransferRun run(test::UnrealTournamentRouting());
    const TransferResult first =
        run.TransferCachedFile("DM-Deck.unr", root / "Cache/A.uxx", root / "game/", false, confirm);
    const TransferResult second =
        run.TransferCachedFile("dm-deck.UNR", root / "Cache/B.uxx", root / "game/", false, confirm);

    EXPECT_EQ(first.status, TransferStatus::Copied);
    EXPECT_EQ(second.status, TransferStatus::Copied);
    EXPECT_EQ(second.destination, root / "game/Maps/DM-Deck.unr");
    EXPECT_EQ(asked, std::vector<std::string>{"DM-Deck.unr"});
    EXPECT_EQ(test::ListFolder(root / "game/Maps"), "DM-Deck.unr");
    EXPECT_EQ(test::ReadFile(root / "game/Maps/DM-Deck.unr"), "second");
}

// The replace question is told where the file in the way is and what it is next to the cached
// one; Cancel keeps it and stops at that file.
TEST(TransferRunTest, TheReplaceQuestionSaysWhereAndWhatStandsThere) {
    const std::string cached = test::WritePackage(test::PackageNeeding("deck", {})).bytes;
    struct Row {
        std::string there;
        ReplaceChoice answer;
        std::string details;  // after "The file in <Maps> "
        TransferStatus status;
    };
    const Row rows[] = {
        {cached, ReplaceChoice::Keep, "is the same as this one.", TransferStatus::Kept},
        {test::WritePackage(test::PackageNeeding("other", {})).bytes, ReplaceChoice::Replace,
         "is another version.", TransferStatus::Copied},
        {"not a package", ReplaceChoice::Cancel, "is damaged.", TransferStatus::Cancelled},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.details);
        test::TempFolder root;
        test::WriteFile(root / "Cache/K.uxx", cached);
        test::WriteFile(root / "game/Maps/DM-Deck.unr", row.there);
        std::vector<ReplaceQuestionFacts> asked;
        const ConfirmReplace confirm = [&](const ReplaceQuestionFacts& facts) {
            asked.push_back(facts);
            return row.answer;
        };

        const TransferResult result = TransferRun(test::UnrealTournamentRouting())
                                          .TransferCachedFile("dm-deck.unr", root / "Cache/K.uxx",
                                                              root / "game/", false, confirm);

        const std::string maps = (root / "game/") + "Maps" + kPathSeparator;
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].fileName, "DM-Deck.unr");
        EXPECT_EQ(asked[0].folder, maps);
        EXPECT_EQ(ReplaceQuestionDetails(asked[0]), "The file in " + maps + " " + row.details);
        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(test::ReadFile(root / "game/Maps/DM-Deck.unr"),
                  row.status == TransferStatus::Copied ? cached : row.there);
        EXPECT_EQ(test::ListFolder(root / "game/Maps"), "DM-Deck.unr");
    }
}

// Stopping the copy through its progress stops the file: nothing of it is left.
TEST(TransferRunTest, ACopyStoppedByItsProgressIsCancelledAndLeavesNothing) {
    test::TempFolder root;
    test::WriteFile(root / "Cache/K.uxx", std::string(3 << 20, 'x'));
    test::MakeFolders(root / "game/Maps");

    const TransferResult result =
        TransferRun(test::UnrealTournamentRouting())
            .TransferCachedFile("DM-Deck.unr", root / "Cache/K.uxx", root / "game/", false, Yes,
                                [](std::uint64_t copied, std::uint64_t) { return copied == 0; });

    EXPECT_EQ(result.status, TransferStatus::Cancelled);
    EXPECT_EQ(test::ListFolder(root / "game/Maps"), "");
}

// A file another program puts in the folder after the run listed it is still never replaced
// unasked: the copy itself refuses an existing name.
TEST(TransferRunTest, AFileAddedMeanwhileIsNotReplacedUnasked) {
    test::TempFolder root;
    test::WriteFile(root / "Cache/A.uxx", "first");
    test::WriteFile(root / "Cache/B.uxx", "second");
    test::MakeFolders(root / "game/Maps");
    std::vector<std::string> asked;
    const ConfirmReplace confirm = [&](const ReplaceQuestionFacts& facts) {
        asked.push_back(facts.fileName);
        return ReplaceChoice::Keep;
    };

    TransferRun run(test::UnrealTournamentRouting());
    const TransferResult first =
        run.TransferCachedFile("One.unr", root / "Cache/A.uxx", root / "game/", false, confirm);
    test::WriteFile(root / "game/Maps/Two.unr", "someone else's");
    const TransferResult second =
        run.TransferCachedFile("Two.unr", root / "Cache/B.uxx", root / "game/", false, confirm);

    EXPECT_EQ(first.status, TransferStatus::Copied);
    EXPECT_EQ(second.status, TransferStatus::Kept);
    EXPECT_EQ(asked, std::vector<std::string>{"Two.unr"});
    EXPECT_EQ(test::ReadFile(root / "game/Maps/Two.unr"), "someone else's");
}

// Names in the index written in the Windows code page, as the game writes its ini on Windows (a
// single byte for "\u00F6"), are listed and installed under their real names; UTF-8 ones too.
TEST(TransferCachedFileTest, NamesInTheWindowsCodePageAreInstalledUnderTheirRealNames) {
    const struct {
        std::string inIndex;
        std::string name;
        std::string folder;
    } cases[] = {
        {"DM-K\xF6ln.unr", "DM-K\u00F6ln.unr", "Maps"},
        {"\x80uro-Skins.utx", "\u20ACuro-Skins.utx", "Textures"},
        {"Stra\xDF"
         "e.umx",
         "Stra\u00DFe.umx", "Music"},
        {"DM-K\u00F6ln-UTF8.unr", "DM-K\u00F6ln-UTF8.unr", "Maps"},
    };
    test::TempFolder root;
    std::string index = "[Cache]\r\n";
    for (size_t i = 0; i < std::size(cases); ++i) {
        index += "K" + std::to_string(i) + "=" + cases[i].inIndex + "\r\n";
        test::WriteFile(root / ("game/Cache/K" + std::to_string(i) + ".uxx"), cases[i].name);
    }
    test::WriteFile(root / "game/Cache/cache.ini", index);
    for (const std::string folder : {"Maps", "Textures", "Music"})
        test::MakeFolders(root / ("game/" + folder));

    const CacheCatalog catalog = ReadCacheCatalog(
        root / "game/Cache/cache.ini", root / "game/Cache/", test::UnrealTournamentNaming());
    ASSERT_EQ(catalog.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(catalog[i].FileName, cases[i].name);
        const TransferResult result =
            TransferRun(test::UnrealTournamentRouting())
                .TransferCachedFile(std::string(catalog[i].FileName),
                                    std::string(catalog[i].StoredPath), root / "game/", false, No);
        EXPECT_EQ(result.status, TransferStatus::Copied) << result.reason;
        EXPECT_EQ(result.destination, root / ("game/" + cases[i].folder + "/" + cases[i].name));
        EXPECT_EQ(test::ReadFile(root / ("game/" + cases[i].folder + "/" + cases[i].name)),
                  cases[i].name);
    }
    // The names on disk are the real ones, as the system lists them.
    EXPECT_EQ(test::ListFolder(root / "game/Maps"), "DM-K\u00F6ln-UTF8.unr DM-K\u00F6ln.unr");
    EXPECT_EQ(test::ListFolder(root / "game/Textures"), "\u20ACuro-Skins.utx");
}

// A game folder deep enough that its files' paths pass the 260 characters Windows' file API
// stops at by default, as one deep inside Documents or a synced folder may be: its cache lists,
// and its files install and replace, as anywhere else.
TEST(TransferCachedFileTest, AGameFolderPastTheClassicPathLimitListsAndInstalls) {
    test::TempFolder root;
    std::string game = root.Path();
    for (int i = 0; game.size() < 300; ++i)
        game += "My Unreal Tournament Folder " + std::to_string(i) + test::SystemPath("/");
    const std::string cache =
        test::MakeGameFolder(game, {{"K1", "DM-Deck.unr", "deck"}, {"K2", "Skins.utx", "skins"}});
    test::WriteFile(game + test::SystemPath("Textures/Skins.utx"), "old skins");
    ASSERT_GT((game + test::SystemPath("Textures/Skins.utx")).size(), 300u);

    const CacheCatalog catalog =
        ReadCacheCatalog(CacheIndexOf(cache), cache, test::UnrealTournamentNaming());
    ASSERT_EQ(catalog.size(), 2u);
    EXPECT_EQ(catalog[0].FileName, "DM-Deck.unr");
    EXPECT_EQ(catalog[1].FileName, "Skins.utx");
    TransferRun run(test::UnrealTournamentRouting());
    for (const CacheEntry& entry : catalog) {
        const TransferResult result = run.TransferCachedFile(
            std::string(entry.FileName), std::string(entry.StoredPath), game, false, Yes);
        EXPECT_EQ(result.status, TransferStatus::Copied) << entry.FileName << ": " << result.reason;
    }
    EXPECT_EQ(test::ReadFile(game + test::SystemPath("Maps/DM-Deck.unr")), "deck");
    EXPECT_EQ(test::ReadFile(game + test::SystemPath("Textures/Skins.utx")), "skins");
    EXPECT_EQ(test::ListFolder(game + "Textures"), "Skins.utx");
}

#ifndef _WIN32  // a file-size limit on a forked child: Linux's
// A copy cut short by a file-size limit (as a full disk would) leaves the old file, no
// temporary file, and says why. Run in a child, where the limit cannot hurt the test runner.
TEST(TransferCachedFileTest, AWriteThatFailsMidwayChangesNothing) {
    test::TempFolder root;
    const std::string stored = root / "Cache/BIG.uxx";
    test::WriteFile(stored, std::string(1 << 20, 'n'));
    test::WriteFile(root / "game/Maps/Big.unr", "old contents");
    const test::FolderSnapshot cacheBefore(root / "Cache");

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string report;
        for (const char* name : {"Big.unr", "New.unr"}) {
            const TransferResult result =
                TransferRun(test::UnrealTournamentRouting())
                    .TransferCachedFile(name, stored, root / "game/", false, Yes);
            report += std::to_string(static_cast<int>(result.status)) + ":" + result.reason + "\n";
        }
        (void)!::write(pipeFds[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string report;
    char buffer[512];
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, got);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));

    const std::string failed = std::to_string(static_cast<int>(TransferStatus::Failed));
    EXPECT_EQ(report, failed + ":the file is too large for the destination\n" + failed +
                          ":the file is too large for the destination\n");
    EXPECT_EQ(test::ReadFile(root / "game/Maps/Big.unr"), "old contents");
    EXPECT_EQ(test::ListFolder(root / "game/Maps"), "Big.unr");
    test::ExpectUnchanged(cacheBefore, root / "Cache");
}
#endif

}  // namespace
}  // namespace varnhold
