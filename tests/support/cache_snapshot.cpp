/*
 * Snapshots every entry under a folder, keyed by its path relative to the folder and valued by
 * EntryRecord's text, so a snapshot taken after an operation can be set against one taken before.
 * DifferenceFrom first walks the entries of `other` (gone or changed), then its own (appeared).
 */
#include "tests/support/cache_snapshot.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace varnhold::test {

namespace fs = std::filesystem;

FolderSnapshot::FolderSnapshot(const std::string& folder) {
    // The folder name is read as UTF-8, and relative paths are stored back as UTF-8.
    const fs::path root(std::u8string(folder.begin(), folder.end()));
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::u8string relative = fs::relative(entry.path(), root).u8string();
        entries_[std::string(relative.begin(), relative.end())] = EntryRecord(entry.path());
    }
}

std::string FolderSnapshot::DifferenceFrom(const FolderSnapshot& other) const {
    for (const auto& [path, record] : other.entries_) {
        const auto it = entries_.find(path);
        if (it == entries_.end())
            return path + " is gone";
        if (it->second != record)
            return path + " changed";
    }
    for (const auto& [path, record] : entries_) {
        if (!other.entries_.contains(path))
            return path + " appeared";
    }
    return "";
}

void ExpectUnchanged(const FolderSnapshot& before, const std::string& folder) {
    const FolderSnapshot after(folder);
    EXPECT_EQ(after.DifferenceFrom(before), "") << "in " << folder;
}

}  // namespace varnhold::test
