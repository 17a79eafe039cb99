#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace varnhold::test {

// What a folder tree holds: for each entry, its kind, bytes and modification time. Taken
// before and after an operation to show that the game's cache was left untouched.
class FolderSnapshot {
public:
    explicit FolderSnapshot(const std::string& folder);
    bool operator==(const FolderSnapshot&) const = default;
    // The first difference from `other` in words, or "" when there is none.
    std::string DifferenceFrom(const FolderSnapshot& other) const;

private:
    std::map<std::string, std::string> entries_;  // relative path -> kind, time and bytes
};

// What a snapshot keeps of one entry: its kind, permissions or attributes, modification time
// and bytes (a link's target), as this system tells them.
std::string EntryRecord(const std::filesystem::path& entry);

// Asserts (GoogleTest) that the folder still matches `before`. Qt tests compare
// DifferenceFrom() with "" instead.
void ExpectUnchanged(const FolderSnapshot& before, const std::string& folder);

}  // namespace varnhold::test
