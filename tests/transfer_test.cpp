#include "catalog/transfer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/cache_snapshot.h"
#include "tests/support/file_permissions.h"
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

bool Yes(const std::string&) {
    return true;
}

bool No(const std::string&) {
    return false;
}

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
            TransferCachedFile("DM-Deck.unr", root / "Cache/K.uxx", root / "game/", false,
                               [&](const std::string& name) {
                                   asked.push_back(name);
                                   return answer;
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

// Whichever way a destination leads into the cache folder, nothing is written there: the file
// fails with the reason, and not even a content folder is made.
TEST(TransferCachedFileTest, RefusesEveryDestinationInsideTheCacheFolder) {
    struct Row {
        const char* what;
        std::string base;  // below the temporary folder
        bool createFolders;
        std::function<void(const test::TempFolder&)> prepare;
    };
    const std::vector<Row> rows = {
        {"export into the cache folder", "game/Cache/", true, nullptr},
        {"export into a folder inside it", "game/Cache/Old/", true,
         [](const test::TempFolder& root) { test::MakeFolders(root / "game/Cache/Old"); }},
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
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        test::TempFolder root;
        test::WriteFile(root / "game/Cache/K.uxx", "new map");
        test::WriteFile(root / "game/Cache/cache.ini", "[Cache]\r\nK=DM-Deck.unr\r\n");
        if (row.prepare)
            row.prepare(root);
        const test::FolderSnapshot cacheBefore(root / "game/Cache");

        const TransferResult result = TransferCachedFile("DM-Deck.unr", root / "game/Cache/K.uxx",
                                                         root / row.base, row.createFolders, Yes);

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

    const TransferResult result = TransferCachedFile("DM-Deck.unr", root / "game/Cache/K.uxx",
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

        const TransferResult result =
            TransferCachedFile("DM-Deck.unr", root / "Cache/K.uxx", root / "game/", false, Yes);

        EXPECT_EQ(result.status, TransferStatus::Failed);
        EXPECT_EQ(result.reason, row.reason);
    }
}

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
            TransferCachedFile("DM-Deck.unr", root / "Cache/K.uxx", game, false, Yes);

        if (row.reason.empty()) {
            EXPECT_EQ(result.status, TransferStatus::Copied) << result.reason;
            EXPECT_EQ(result.destination, game + "Maps/DM-Deck.unr");
        } else {
            EXPECT_EQ(result.status, TransferStatus::Failed);
            EXPECT_EQ(result.reason, row.reason);
        }
    }
}

// A run lists a folder once and counts in what it adds: a second file whose name differs only
// in case from one the run just copied finds it, asks, and replaces it rather than landing
// beside it.
TEST(TransferRunTest, FindsTheFilesItAddedWithoutRegardToCase) {
    test::TempFolder root;
    test::WriteFile(root / "Cache/A.uxx", "first");
    test::WriteFile(root / "Cache/B.uxx", "second");
    test::MakeFolders(root / "game/Maps");
    std::vector<std::string> asked;
    const ConfirmReplace confirm = [&](const std::string& name) {
        asked.push_back(name);
        return true;
    };

    TransferRun run;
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

// A file another program puts in the folder after the run listed it is still never replaced
// unasked: the copy itself refuses an existing name.
TEST(TransferRunTest, AFileAddedMeanwhileIsNotReplacedUnasked) {
    test::TempFolder root;
    test::WriteFile(root / "Cache/A.uxx", "first");
    test::WriteFile(root / "Cache/B.uxx", "second");
    test::MakeFolders(root / "game/Maps");
    std::vector<std::string> asked;
    const ConfirmReplace confirm = [&](const std::string& name) {
        asked.push_back(name);
        return false;
    };

    TransferRun run;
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
            const TransferResult result = TransferCachedFile(
                name, stored, root / "game/", false, [](const std::string&) { return true; });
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

}  // namespace
}  // namespace varnhold
