#include "platform/files/folder_files.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <vector>

#include "tests/support/temp_folder.h"

namespace varnhold {
namespace {

// One listing answers for every kind of entry as a stat of each name would.
TEST(FolderFilesTest, AnswersAsTheExistenceTestDoes) {
    test::TempFolder root;
    const std::string dir = root / "cache/";
    test::WriteFile(dir + "FILE.uxx", "x");
    test::MakeFolders(dir + "Folder.uxx");
    test::WriteFile(dir + "\u01CErena.uxx", "x");
    struct Case {
        const char* name;
        std::optional<std::string> found;
    };
    std::vector<Case> cases = {
        {"FILE.uxx", "FILE.uxx"},      {"file.UXX", "FILE.uxx"},
        {"Folder.uxx", std::nullopt},  // a folder is no file
        {"FOLDER.uxx", std::nullopt},  {"\u01CDRENA.uxx", "\u01CErena.uxx"},
        {"missing.uxx", std::nullopt}, {"", std::nullopt},
        {".", std::nullopt},           {"..", std::nullopt},
    };
#ifndef _WIN32  // links, pipes, and case twins where the file system tells case apart
    test::WriteFile(dir + "folder.UXX", "behind a folder of the smallest name");
    test::WriteFile(root / "target", "x");
    ASSERT_EQ(::symlink((root / "target").c_str(), (dir + "Link.uxx").c_str()), 0);
    ASSERT_EQ(::symlink("missing", (dir + "Dangling.uxx").c_str()), 0);
    ASSERT_EQ(::symlink(root.Path().c_str(), (dir + "ToFolder.uxx").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir + "Pipe.uxx").c_str(), 0600), 0);
    test::WriteFile(dir + "b.UXX", "1");
    test::WriteFile(dir + "B.uxx", "2");
    cases.insert(cases.end(), {
                                  {"Link.uxx", "Link.uxx"},  // a link to a file counts, followed
                                  {"link.uxx", "Link.uxx"},
                                  {"Dangling.uxx", std::nullopt},
                                  {"ToFolder.uxx", std::nullopt},
                                  {"Pipe.uxx", std::nullopt},
                                  {"folder.UXX", "folder.UXX"},  // exact name first
                                  {"b.uxx", "B.uxx"},            // among case twins the smallest
                                  {"b.UXX", "b.UXX"},
                              });
#endif
    FolderFiles files(dir);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = files.FindFile(c.name);
        EXPECT_EQ(found ? std::optional<std::string>(*found) : std::nullopt, c.found);
    }
}

#ifndef _WIN32  // permission bits
TEST(FolderFilesTest, AFolderThatCannotBeListedAnswersForExactNamesOnly) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root lists any folder";
    test::TempFolder root;
    const std::string dir = root / "cache/";
    test::WriteFile(dir + "FILE.uxx", "x");
    ASSERT_EQ(::chmod(dir.c_str(), 0100), 0);  // searchable, not readable
    FolderFiles files(dir);
    EXPECT_EQ(files.FindFile("FILE.uxx"), "FILE.uxx");
    EXPECT_EQ(files.FindFile("file.uxx"), std::nullopt);
    ::chmod(dir.c_str(), 0700);
}
#endif

TEST(FolderFilesTest, AMissingFolderHasNoFiles) {
    test::TempFolder root;
    FolderFiles files(root / "missing/");
    EXPECT_EQ(files.FindFile("x.uxx"), std::nullopt);
}

}  // namespace
}  // namespace varnhold
