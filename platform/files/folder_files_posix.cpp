#include "platform/files/folder_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

namespace varnhold {

// One pass of readdir; the entry's type, where the file system tells it, spares a stat.
bool FolderFiles::ListFolder(const EntrySeen& seen) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder_.c_str()), ::closedir);
    if (!dir)
        return false;
    // The folder's own size bounds the bytes of its names on most file systems: room for them
    // up front saves copying the block as it grows.
    struct stat st {};
    if (::fstat(::dirfd(dir.get()), &st) == 0 && st.st_size > 0)
        names_.reserve(static_cast<size_t>(st.st_size));
    while (const dirent* entry = ::readdir(dir.get())) {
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
    return true;
}

}  // namespace varnhold
