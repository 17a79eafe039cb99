// varnhold-cli killed outright in the middle of a large copy: the destination is never left
// half-written, nothing of the copy is left behind where the filesystem has unnamed files, and
// a second run finishes the job.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fixture_game.h"
#include "tests/support/temp_folder.h"

namespace varnhold {
namespace {

constexpr off_t kStoredSize = off_t{512} << 20;

pid_t StartCli(const std::vector<std::string>& args) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::setenv("WINEPREFIX", "/nonexistent-prefix", 1);
        std::vector<char*> argv{const_cast<char*>(VARNHOLD_CLI)};
        for (const auto& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(VARNHOLD_CLI, argv.data());
        ::_exit(127);
    }
    return child;
}

int WaitFor(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

// The names in a folder that the game would take for content: everything not hidden.
std::vector<std::string> VisibleNames(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] != '.')
                names.emplace_back(entry->d_name);
        }
        ::closedir(dir);
    }
    return names;
}

bool HasTemporaryFile(const std::string& folder) {
    bool found = false;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            found = found || std::string(entry->d_name).starts_with(".varnhold-");
        }
        ::closedir(dir);
    }
    return found;
}

// True when the process has a file open in `folder`: its copy under way, whether the file has
// a (hidden) name yet or none at all.
bool WritesInto(pid_t process, const std::string& folder) {
    const std::string prefix = std::filesystem::canonical(folder).string() + "/";
    const std::string fds = "/proc/" + std::to_string(process) + "/fd";
    bool found = false;
    if (DIR* dir = ::opendir(fds.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            char target[4096];
            const std::string link = fds + "/" + entry->d_name;
            const ssize_t size = ::readlink(link.c_str(), target, sizeof target);
            found = found || (size > 0 &&
                              std::string(target, static_cast<size_t>(size)).starts_with(prefix));
        }
        ::closedir(dir);
    }
    return found;
}

// True when the filesystem of `folder` makes files of no name, which a killed copy cannot
// leave behind.
bool HasUnnamedFiles(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

off_t SizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

class CrashSafetyTest : public testing::TestWithParam<bool> {};

TEST_P(CrashSafetyTest, KilledMidCopyLeavesTheOldFileOrNothing) {
    const bool hadOldFile = GetParam();
    test::TempFolder root;
    const std::string game = root / "game";
    const std::string cache = test::MakeGameFolder(game, {{"BIG", "DM-Huge.unr", ""}});
    {  // a large stored file made in an instant: all of it one hole
        const int fd = ::open((cache + "BIG.uxx").c_str(), O_WRONLY);
        ASSERT_EQ(::ftruncate(fd, kStoredSize), 0);
        ::close(fd);
    }
    struct stat storedBefore {};
    ASSERT_EQ(::stat((cache + "BIG.uxx").c_str(), &storedBefore), 0);
    const std::string maps = root / "export/maps/";
    const std::string destination = maps + "DM-Huge.unr";
    test::MakeFolders(maps);
    if (hadOldFile)
        test::WriteFile(destination, "the old map");

    // Kill it the moment it opens its copy in maps/, so the copy is surely under way.
    const std::vector<std::string> args{"export", root / "export", "--game", game,
                                        "--all",  "--overwrite",   "always"};
    const pid_t child = StartCli(args);
    bool sawCopy = false;
    for (int i = 0; i < 20000 && !sawCopy; ++i) {
        sawCopy = WritesInto(child, maps);
        if (!sawCopy)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ::kill(child, SIGKILL);
    const int status = WaitFor(child);
    ASSERT_TRUE(sawCopy) << "the copy never started";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the copy ended before it could be killed";

    // Where files can have no name, the copy had none: the killed run leaves nothing at all.
    if (HasUnnamedFiles(maps)) {
        EXPECT_FALSE(HasTemporaryFile(maps));
    }
    if (hadOldFile) {
        EXPECT_EQ(test::ReadFile(destination), "the old map");
        EXPECT_EQ(VisibleNames(maps), std::vector<std::string>{"DM-Huge.unr"});
    } else {
        EXPECT_EQ(SizeOf(destination), -1);
        EXPECT_TRUE(VisibleNames(maps).empty());
    }

    // Run again to the end: the whole file, and nothing else the game would see.
    const int again = WaitFor(StartCli(args));
    ASSERT_TRUE(WIFEXITED(again));
    EXPECT_EQ(WEXITSTATUS(again), 0);
    EXPECT_EQ(SizeOf(destination), kStoredSize);
    EXPECT_EQ(VisibleNames(maps), std::vector<std::string>{"DM-Huge.unr"});

    struct stat storedAfter {};
    ASSERT_EQ(::stat((cache + "BIG.uxx").c_str(), &storedAfter), 0);
    EXPECT_EQ(storedAfter.st_size, storedBefore.st_size);
    EXPECT_EQ(storedAfter.st_mtim.tv_nsec, storedBefore.st_mtim.tv_nsec);
    EXPECT_EQ(storedAfter.st_mtim.tv_sec, storedBefore.st_mtim.tv_sec);
}

INSTANTIATE_TEST_SUITE_P(Destination, CrashSafetyTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "Existing" : "New"; });

}  // namespace
}  // namespace varnhold
