#include "platform/files/folder_containment.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace varnhold {

namespace {

// Deeper than any real folder tree; only a guard against a filesystem that never reaches a top.
constexpr int kMaxDepth = 4096;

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

}  // namespace varnhold
