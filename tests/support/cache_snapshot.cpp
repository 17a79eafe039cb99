#include "tests/support/cache_snapshot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/temp_folder.h"

namespace varnhold::test {

namespace fs = std::filesystem;

FolderSnapshot::FolderSnapshot(const std::string& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat st {};
        ::lstat(entry.path().c_str(), &st);
        std::string record = std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) +
                             "." + std::to_string(st.st_mtim.tv_nsec) + " ";
        if (S_ISREG(st.st_mode))
            record += ReadFile(entry.path().string());
        if (S_ISLNK(st.st_mode))
            record += fs::read_symlink(entry.path()).string();
        entries_[fs::relative(entry.path(), folder).string()] = std::move(record);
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
