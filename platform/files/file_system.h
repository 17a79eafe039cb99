#pragma once

// Names and folders: what stands at a path, the parts of a path, folders made and listed,
// whether a path lies inside a folder, and names looked up as the file system compares them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnhold {

// What joins a folder and a name: "/" on Linux, "\" on Windows. kPathSeparators also holds
// what else ends a name there: "/", and ":" (a drive, or another stream of a file).
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
inline constexpr std::string_view kPathSeparators = "\\/:";
#else
inline constexpr char kPathSeparator = '/';
inline constexpr std::string_view kPathSeparators = "/";
#endif

// True for an existing regular file, symbolic links followed. The path is taken literally:
// no wildcards, and a path holding a NUL character names nothing.
bool FileExists(const std::string& path);

// True for an existing folder, symbolic links followed.
bool FolderExists(const std::string& path);

// True when a folder itself stands at the path; a symbolic link, even to a folder, is not one.
bool FolderExistsNoFollow(const std::string& path);

// True when anything at all (even a dangling link) stands at the path.
bool EntryExists(const std::string& path);

// Appends the path separator unless the text already ends with one; the empty text becomes
// the separator alone.
std::string IncludeTrailingSlash(std::string path);

// The text after the last "/", "\" or ":".
std::string NamePart(std::string_view path);

// A folder as a message names it: the last part of its path ("Maps" for "/ut/Maps/"), or the
// whole path for a root.
std::string FolderNameOf(std::string_view path);

// Creates one folder level; true when it exists afterwards.
bool CreateFolder(const std::string& path);

// The names in a folder, sorted, without "." and ".."; nullopt when it cannot be listed, and
// `problem` then says why in plain words ("permission denied").
std::optional<std::vector<std::string>> ListFolderEntryNames(const std::string& folder,
                                                             std::string& problem);

// The same, with none when the folder cannot be listed.
inline std::vector<std::string> FolderEntryNames(const std::string& folder) {
    std::string problem;
    return ListFolderEntryNames(folder, problem).value_or(std::vector<std::string>());
}

// True when `path` is `folder` itself or lies anywhere below it. A path that does not exist
// yet counts by the nearest folder above it that does, where it would be made. Folders are
// compared as the filesystem knows them (device and inode), so a symbolic link, a bind mount
// or another spelling of the same folder is seen through. False when `folder` does not exist.
bool IsSameOrInsideFolder(const std::string& path, const std::string& folder);

// A name in the form the file system compares names in when it ignores letter case: Unicode
// case folding (FoldCase) on Linux; on Windows the invariant locale's upper case, as NTFS's own
// table holds it. Two names with the same key are one name to the file system.
std::string FileSystemCaseKey(std::string_view name);

// The names in one folder, looked up without regard to letter case. The folder is listed
// once, when the listing is made; among names that differ only in case the smallest wins.
class FolderListing {
public:
    explicit FolderListing(const std::string& folder);
    std::optional<std::string> FindNoCase(std::string_view name) const;
    // Counts in a name just made in the folder, so the listing stays true without being made
    // again.
    void Add(const std::string& name);
    // Why the folder could not be listed ("permission denied"), or "" when it was: a listing
    // that holds nothing may then hold nothing only because it could not be made.
    const std::string& Problem() const { return problem_; }

private:
    // Each name and its key (FileSystemCaseKey) lie one after the other in one block, each a
    // length of four bytes then the bytes; a table of open addressing finds them by the key's
    // hash. Thousands of names cost a few allocations, and a lookup reads little memory: an
    // install looks up and adds a name a file.
    struct Slot {
        uint32_t at = 0;  // where the entry starts in block_, plus one; 0 for none
        uint32_t hash = 0;
    };
    // The slot holding `key`, or the empty one where it would go.
    size_t SlotOf(std::string_view key, uint32_t hash) const;
    std::string_view TextAt(size_t at) const;  // the key at `at` - 1, or the name after it
    uint32_t Append(std::string_view key, std::string_view name);
    void Grow();

    std::string block_;
    std::vector<Slot> slots_;  // a power of two in size, at most half full
    size_t count_ = 0;
    std::string problem_;
};

// The name of the entry of `folder` called `name`: `name` itself when it exists, else an
// entry whose name matches it without regard to letter case.
std::optional<std::string> FindEntryNoCase(const std::string& folder, std::string_view name);

// The name on disk of the entry `name` opens in `folder`, without listing the folder: `name`
// itself where the file system tells letter case apart (Linux); on Windows, whose file systems
// open "maps" as "Maps", the name as it is stored. nullopt when there is no such entry.
std::optional<std::string> NameOnDisk(const std::string& folder, std::string_view name);

}  // namespace varnhold
