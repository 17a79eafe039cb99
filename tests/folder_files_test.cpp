#include "platform/files/folder_files.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <optional>
#include <string>
#include <utility>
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

// What was listed at one moment can be read on another thread while the listing goes on, as
// long as the block has room for the next name: the names taken then, no more, each a file or
// not as the listing itself says.
TEST(FolderFilesTest, WhatWasListedStaysReadableAsTheListingGoesOn) {
    test::TempFolder root;
    const std::string dir = root / "cache/";
    for (int i = 0; i < 300; ++i)
        test::WriteFile(dir + "FILE" + std::to_string(i) + ".uxx", "x");
    test::WriteFile(dir + "sub/inner.uxx", "x");
    std::optional<FolderFiles::Listed> early;
    std::vector<std::string> namesThen;
    std::vector<std::pair<std::string, bool>> read;  // from `early`
    const auto readEarly = [&] {
        for (FolderFiles::Id id = early->First(); id != FolderFiles::kNone; id = early->Next(id))
            read.emplace_back(early->NameOf(id), early->IsFile(id));
    };
    const FolderFiles files(dir, [&](const FolderFiles& listing, FolderFiles::Id id) {
        namesThen.emplace_back(listing.NameOf(id));
        if (namesThen.size() == 150)
            early.emplace(listing.ListedSoFar());
        // Before the next name, if it could move the block.
        if (early && read.empty() && listing.RoomLeft() < FolderFiles::kLongestEntry)
            readEarly();
    });
    ASSERT_TRUE(early.has_value());
    if (read.empty())
        readEarly();
    ASSERT_EQ(read.size(), 150u);
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].first, namesThen[i]);
        EXPECT_EQ(read[i].second, read[i].first != "sub") << read[i].first;
    }
}

}  // namespace
}  // namespace varnhold
