#include "transfer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "support/cache_snapshot.h"
#include "support/temp_folder.h"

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
