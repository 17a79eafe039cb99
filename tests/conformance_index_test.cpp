// Every index file of the conformance set, read as the program reads it, against its answer.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <utility>
#include <vector>

#include "catalog/cache_catalog.h"
#include "platform/profile/profile_file.h"
#include "tests/support/conformance.h"
#include "tests/support/fixture_game.h"
#include "tests/support/temp_folder.h"

namespace varnhold {
namespace {

namespace fs = std::filesystem;
using Pairs = std::vector<std::pair<std::string, std::string>>;

const std::string& kIndexDir = test::ConformanceIndexFolder();

// Reads the "entries" array of an answer file as ordered key and value pairs, each element a
// two-item array. If the file fails to open, a failure is recorded but the function still returns,
// and the empty read yields no pairs.
Pairs ExpectedEntries(const fs::path& json) {
    QFile file(QString::fromStdString(json.string()));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << json;
    Pairs pairs;
    for (const QJsonValue& pair : QJsonDocument::fromJson(file.readAll())["entries"].toArray()) {
        pairs.emplace_back(pair[0].toString().toStdString(), pair[1].toString().toStdString());
    }
    return pairs;
}

// Each parameter is a base name shared by two files in the index folder: "<name>.ini", which the
// code reads, and "<name>.json", which holds its answer.
class ConformanceIndex : public testing::TestWithParam<std::string> {
protected:
    fs::path Ini() const { return fs::path(kIndexDir) / (GetParam() + ".ini"); }
    fs::path Json() const { return fs::path(kIndexDir) / (GetParam() + ".json"); }
};

TEST_P(ConformanceIndex, ReaderGivesTheExpectedEntriesInOrder) {
    const ProfileFile index = ProfileFile::Read(Ini().string());
    Pairs actual;
    // Only the "Cache" section is compared. Its entries are copied into owned strings in the
    // reader's order, so both order and duplicate keys must match the answer.
    for (const auto& entry : index.SectionEntries("Cache")) {
        actual.emplace_back(std::string(entry.key), std::string(entry.value));
    }
    EXPECT_EQ(actual, ExpectedEntries(Json()));
}

TEST_P(ConformanceIndex, CatalogListsEveryKeyWhoseStoredFileExists) {
    Pairs expected = ExpectedEntries(Json());
    // Keys that the helper says could not name a stored file are dropped, so the list keeps only
    // entries whose "<key>.uxx" the test can create.
    std::erase_if(expected, [](const auto& pair) { return !test::StoredFileCanExist(pair.first); });
    test::TempFolder game;
    const std::string cache = game / "Cache/";
    test::MakeFolders(cache);
    for (const auto& [key, name] : expected)
        test::WriteFile(cache + key + ".uxx", "x");

    // The catalog reads the same index and should return exactly the kept entries, in index order,
    // as (StoredName, FileName) pairs, because each of their one-byte stored files exists.
    const auto entries = ReadCacheCatalog(Ini().string(), cache, test::UnrealTournamentNaming());
    Pairs actual;
    for (const auto& entry : entries) {
        actual.emplace_back(entry.StoredName, entry.FileName);
        // The trailing slash of `cache` serves as the separator, so the stored path is the folder,
        // the stored name and ".uxx".
        EXPECT_EQ(entry.StoredPath, cache + std::string(entry.StoredName) + ".uxx");
    }
    EXPECT_EQ(actual, expected);
}

// Each row is named after its base name, so a failure points straight to its file.
INSTANTIATE_TEST_SUITE_P(AllFiles, ConformanceIndex,
                         testing::ValuesIn(test::ConformanceIndexNames()),
                         [](const auto& info) { return info.param; });

// Without the data the table above would pass with no rows.
TEST(ConformanceIndexSet, IsPresent) {
    EXPECT_FALSE(test::ConformanceIndexNames().empty()) << kIndexDir;
}

}  // namespace
}  // namespace varnhold
