// varnhold-cli killed outright in the middle of a large copy: the destination is never left
// half-written, nothing of the copy is left behind where the system allows it (an unnamed file
// on Linux; on Windows a temporary file marked for deletion while it is written), and a second
// run finishes the job.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/file_copy.h"
#include "tests/support/cli_process.h"
#include "tests/support/fixture_game.h"
#include "tests/support/temp_folder.h"

namespace varnhold {
namespace {

constexpr long long kStoredSize = 512LL << 20;

// The names in a folder that the game would take for content: everything not hidden.
std::vector<std::string> VisibleNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("."))
            names.push_back(name);
    }
    return names;
}

// Whether the folder holds a copy's temporary file; with `written`, one given its size.
bool HasTemporaryFile(const std::string& folder, bool written = false) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::error_code error;
        if (entry.path().filename().string().starts_with(kTemporaryFilePrefix) &&
            (!written || (entry.file_size(error) > 0 && !error)))
            return true;
    }
    return false;
}

long long SizeOf(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? -1 : static_cast<long long>(size);
}

#ifdef _WIN32
// The copy under way shows as its temporary file, named while it is written, once it has been
// given its size: the file is marked for deletion only just after it is made, a moment a kill
// could fall into that no program can close.
bool WritesInto(const test::StartedProgram&, const std::string& folder) {
    return HasTemporaryFile(folder, true);
}

// Windows marks the temporary file for deletion while it is written: nothing is left.
bool LeavesNothing(const std::string&) {
    return true;
}
#else
// True when the process has a file open in `folder`: its copy under way, whether the file has
// a (hidden) name yet or none at all.
bool WritesInto(const test::StartedProgram& process, const std::string& folder) {
    const std::string prefix = test::CanonicalFolder(folder);
    const std::string fds = "/proc/" + std::to_string(process.Id()) + "/fd";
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
bool LeavesNothing(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}
#endif

class CrashSafetyTest : public testing::TestWithParam<bool> {};

TEST_P(CrashSafetyTest, KilledMidCopyLeavesTheOldFileOrNothing) {
    const bool hadOldFile = GetParam();
    test::TempFolder root;
    const std::string game = root / "game";
    const std::string cache = test::MakeGameFolder(game, {{"BIG", "DM-Huge.unr", ""}});
    // A large stored file made in an instant: all of it one hole.
    test::SetFileSize(cache + "BIG.uxx", kStoredSize);
    const auto storedTime = std::filesystem::last_write_time(cache + "BIG.uxx");
    const std::string maps = root / "export/maps/";
    const std::string destination = maps + "DM-Huge.unr";
    test::MakeFolders(maps);
    if (hadOldFile)
        test::WriteFile(destination, "the old map");

    // Kill it the moment it opens its copy in maps/, so the copy is surely under way. The map's
    // bytes are no package: --damaged copies them as they are.
    const std::vector<std::string> args{"export", "--damaged", root / "export", "--game",
                                        game,     "--all",     "--overwrite",   "always"};
    bool sawCopy = false;
    bool killed = false;
    {
        test::StartedProgram cli(VARNHOLD_CLI, args);
        for (int i = 0; i < 20000 && !sawCopy; ++i) {
            sawCopy = WritesInto(cli, maps);
            if (!sawCopy)
                std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        cli.Kill();
        killed = cli.WaitKilled();
    }
    ASSERT_TRUE(sawCopy) << "the copy never started";
    ASSERT_TRUE(killed) << "the copy ended before it could be killed";

    if (LeavesNothing(maps)) {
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
    {
        test::StartedProgram again(VARNHOLD_CLI, args);
        EXPECT_EQ(again.Wait(), 0);
    }
    EXPECT_EQ(SizeOf(destination), kStoredSize);
    EXPECT_EQ(VisibleNames(maps), std::vector<std::string>{"DM-Huge.unr"});
    EXPECT_EQ(SizeOf(cache + "BIG.uxx"), kStoredSize);
    EXPECT_EQ(std::filesystem::last_write_time(cache + "BIG.uxx"), storedTime);
}

INSTANTIATE_TEST_SUITE_P(Destination, CrashSafetyTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "Existing" : "New"; });

}  // namespace
}  // namespace varnhold
