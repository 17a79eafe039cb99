#include "platform/files/file_system.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/text/text_case.h"

namespace varnhold {

namespace {

bool StatFollowing(const std::string& path, struct stat& st) {
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

bool FileExists(const std::string& path) {
    struct stat st {};
    return StatFollowing(path, st) && S_ISREG(st.st_mode);
}

bool FolderExists(const std::string& path) {
    struct stat st {};
    return StatFollowing(path, st) && S_ISDIR(st.st_mode);
}

bool FolderExistsNoFollow(const std::string& path) {
    struct stat st {};
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool EntryExists(const std::string& path) {
    struct stat st {};
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    return ::lstat(path.c_str(), &st) == 0;
}

bool CreateFolder(const std::string& path) {
    if (path.find('\0') != std::string::npos)
        return false;
    if (::mkdir(path.c_str(), 0777) == 0)
        return true;
    return errno == EEXIST && FolderExists(path);
}

std::string FileSystemCaseKey(std::string_view name) {
    return FoldCase(name);
}

std::optional<std::string> FindEntryNoCase(const std::string& folder, std::string_view name) {
    if (EntryExists(IncludeTrailingSlash(folder) + std::string(name)))
        return std::string(name);
    return FolderListing(folder).FindNoCase(name);
}

std::optional<std::string> NameOnDisk(const std::string& folder, std::string_view name) {
    if (!EntryExists(IncludeTrailingSlash(folder) + std::string(name)))
        return std::nullopt;
    return std::string(name);
}

}  // namespace varnhold
