/*
 * Answers questions about paths on disk through stat and lstat, cuts the name part from a path,
 * makes folders, and finds a folder entry whatever its letter case. FolderListing reads a folder
 * once into a map from each name's FoldCase key to one real spelling. FindNoCase and Add use that
 * same map. FindEntryNoCase first tries the exact name and lists the folder only when that fails.
 */
#include "file_system.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "text_case.h"

namespace varnhold {

namespace {

// An empty path or one holding a NUL fails at once: c_str() would end at the NUL, and stat would
// look at a shorter path.
bool StatFollowing(const std::string& path, struct stat& st) {
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

bool FileExists(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file counts as a file here.
    return StatFollowing(path, st) && S_ISREG(st.st_mode);
}

bool FolderExists(const std::string& path) {
    struct stat st {};
    return StatFollowing(path, st) && S_ISDIR(st.st_mode);
}

// lstat does not follow links, so a symbolic link to a folder is not a folder here.
bool FolderExistsNoFollow(const std::string& path) {
    struct stat st {};
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Any kind of entry counts, a dangling symbolic link included.
bool EntryExists(const std::string& path) {
    struct stat st {};
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    return ::lstat(path.c_str(), &st) == 0;
}

// "a" gives "a/", "a/" stays as it is, and "" gives "/".
std::string IncludeTrailingSlash(std::string path) {
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

// The name starts after the last '/', '\\' or ':', so "C:\\x\\y.txt" gives "y.txt" and a path
// ending in a separator gives "".
std::string NamePart(std::string_view path) {
    const size_t cut = path.find_last_of("/\\:");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

// An existing folder counts as made. An existing non-folder of that name fails, since EEXIST is
// then met with FolderExists false.
bool CreateFolder(const std::string& path) {
    if (path.find('\0') != std::string::npos)
        return false;
    if (::mkdir(path.c_str(), 0777) == 0)
        return true;
    return errno == EEXIST && FolderExists(path);
}

// A folder that cannot be opened leaves the listing empty, as does a name holding a NUL, so
// FindNoCase then finds nothing.
FolderListing::FolderListing(const std::string& folder) {
    if (folder.find('\0') != std::string::npos)
        return;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // Among names that differ only in case, keep the smallest, whatever order the folder
        // lists them in.
        auto [it, added] = byFoldedName_.try_emplace(FoldCase(name), name);
        // The < compares bytes, so "Save.dat" is kept over "save.dat" because 'S' sorts before
        // 's'.
        if (!added && name < it->second)
            it->second = name;
    }
}

// The name is folded the same way as the keys, and the entry's stored spelling is returned.
std::optional<std::string> FolderListing::FindNoCase(std::string_view name) const {
    const auto it = byFoldedName_.find(FoldCase(name));
    if (it == byFoldedName_.end())
        return std::nullopt;
    return it->second;
}

// Keeps the constructor's rule, so the kept spelling does not depend on whether a name was listed
// or added.
void FolderListing::Add(const std::string& name) {
    auto [it, added] = byFoldedName_.try_emplace(FoldCase(name), name);
    if (!added && name < it->second)
        it->second = name;
}

// An exact match, found by lstat, is returned as given without reading the folder. Otherwise the
// whole folder is listed on every call.
std::optional<std::string> FindEntryNoCase(const std::string& folder, std::string_view name) {
    if (EntryExists(IncludeTrailingSlash(folder) + std::string(name)))
        return std::string(name);
    return FolderListing(folder).FindNoCase(name);
}

}  // namespace varnhold
