/*
 * Answers questions about files and folders on POSIX systems through stat, lstat, mkdir, readdir
 * and open. Each call rejects a path with an embedded NUL before it reaches the system. Existence
 * checks differ in whether a final symbolic link is followed. IsSameOrInsideFolder opens the
 * nearest existing folder and climbs through ".." comparing device and inode, so links and other
 * spellings resolve to one folder. Names match exactly here, and FindEntryNoCase falls back to a
 * case-folded search of the listing.
 */
#include "platform/files/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/files/safe_write_posix.h"
#include "platform/text/text_case.h"

namespace varnhold {

namespace {

// c_str() would cut the path at an embedded NUL and stat a shorter, different path, so such a path
// counts as absent, as does the empty one.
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

// lstat describes a symbolic link itself, so a link that points at a folder gives false here.
bool FolderExistsNoFollow(const std::string& path) {
    struct stat st {};
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// lstat succeeds for a symbolic link whose target is gone, so a dangling link still counts as an
// entry.
bool EntryExists(const std::string& path) {
    struct stat st {};
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    return ::lstat(path.c_str(), &st) == 0;
}

bool CreateFolder(const std::string& path) {
    if (path.find('\0') != std::string::npos)
        return false;
    // The process umask reduces the mode. A folder that already exists counts as success, but an
    // existing file of that name gives false.
    if (::mkdir(path.c_str(), 0777) == 0)
        return true;
    return errno == EEXIST && FolderExists(path);
}

std::optional<std::vector<std::string>> ListFolderEntryNames(const std::string& folder,
                                                             std::string& problem) {
    if (folder.find('\0') != std::string::npos) {
        problem = DescribeFileError(EINVAL);
        return std::nullopt;
    }
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) {
        problem = DescribeFileError(errno);
        return std::nullopt;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    // readdir returns entries in whatever order the filesystem keeps, and sorting bytewise gives
    // callers a stable order.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// Deeper than any real folder tree; only a guard against a filesystem that never reaches a top.
constexpr int kMaxDepth = 4096;

// Examples: "/a/b/" gives "/a", "/a" gives "/", and "a" gives ".".
std::string_view ParentOf(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The nearest folder at or above `path` that exists, open for looking only; -1 when none.
int OpenNearestFolder(std::string path) {
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        const int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        // Only a missing component climbs to the parent. Any other error, such as EACCES, returns
        // -1 at once, and "/" or "." end the climb.
        if (fd >= 0 || errno != ENOENT || path == "/" || path == ".")
            return fd;
        path = std::string(ParentOf(path));
    }
    return -1;
}

}  // namespace

bool IsSameOrInsideFolder(const std::string& path, const std::string& folder) {
    if (path.empty() || path.find('\0') != std::string::npos ||
        folder.find('\0') != std::string::npos)
        return false;
    struct stat target {};
    if (folder.empty() || ::stat(folder.c_str(), &target) != 0 || !S_ISDIR(target.st_mode))
        return false;
    int fd = OpenNearestFolder(path);
    // Up through "..": it is the real parent of the folder reached, however it was reached,
    // and at the top of the tree it is the folder itself.
    for (int depth = 0; fd >= 0 && depth < kMaxDepth; ++depth) {
        struct stat here {};
        if (::fstat(fd, &here) != 0)
            break;
        if (here.st_dev == target.st_dev && here.st_ino == target.st_ino) {
            ::close(fd);
            return true;
        }
        const int parent = ::openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat above {};
        // At the root, ".." opens the root again, so an unchanged device and inode ends the walk.
        const bool top = parent < 0 || ::fstat(parent, &above) != 0 ||
                         (above.st_dev == here.st_dev && above.st_ino == here.st_ino);
        ::close(fd);
        fd = parent;
        if (top)
            break;
    }
    if (fd >= 0)
        ::close(fd);
    return false;
}

std::string FileSystemCaseKey(std::string_view name) {
    return FoldCase(name);
}

std::optional<std::string> FindEntryNoCase(const std::string& folder, std::string_view name) {
    // Trying the exact name first avoids reading the whole folder when the caller's spelling is
    // already right.
    if (EntryExists(IncludeTrailingSlash(folder) + std::string(name)))
        return std::string(name);
    return FolderListing(folder).FindNoCase(name);
}

// Names here compare exactly, so the name asked for is the stored one whenever the entry exists.
std::optional<std::string> NameOnDisk(const std::string& folder, std::string_view name) {
    if (!EntryExists(IncludeTrailingSlash(folder) + std::string(name)))
        return std::nullopt;
    return std::string(name);
}

}  // namespace varnhold
