#include "platform/files/folder_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <memory>

namespace varnhold {

namespace {

// getdents64 fills this much at a call: readdir's 32 KiB took a large cache folder's listing in
// some 150 calls, and the kernel's pass over the folder ran a few percent slower for it.
constexpr size_t kListingBlock = 64 * 1024;

}  // namespace

// One pass over the folder, a large block of entries a call; the entry's type, where the file
// system tells it, spares a stat.
bool FolderFiles::ListFolder(const EntrySeen& seen) {
    struct Folder {
        const int fd;
        ~Folder() {
            if (fd >= 0)
                ::close(fd);
        }
    } const opened{::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    const int folder = opened.fd;
    if (folder < 0)
        return false;
    // The folder's own size bounds the bytes of its names on most file systems: room for them
    // up front saves copying the block as it grows.
    struct stat st {};
    if (::fstat(folder, &st) == 0 && st.st_size > 0)
        names_.reserve(static_cast<size_t>(st.st_size));
    const std::unique_ptr<char[]> block(new char[kListingBlock]);
    ssize_t filled = 0;
    // Records are as the kernel lays them out for readdir, each aligned for struct dirent64.
    while ((filled = ::getdents64(folder, block.get(), kListingBlock)) > 0) {
        for (ssize_t at = 0; at < filled;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(block.get() + at);
            at += entry->d_reclen;
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            Kind kind = Kind::Other;
            if (entry->d_type == DT_REG)
                kind = Kind::File;
            else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
                kind = Kind::Unknown;
            const Id id = Add(name, kind);
            if (seen)
                seen(*this, id);
        }
    }
    return true;
}

}  // namespace varnhold
