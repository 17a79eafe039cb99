/*
 * On POSIX systems, describes an entry with lstat, so a symbolic link is recorded as itself rather
 * than its target: the mode, the modification time to the nanosecond, then a regular file's bytes
 * or a link's target.
 */
#include <sys/stat.h>

#include "tests/support/cache_snapshot.h"
#include "tests/support/temp_folder.h"

namespace varnhold::test {

std::string EntryRecord(const std::filesystem::path& entry) {
    struct stat st {};
    ::lstat(entry.c_str(), &st);
    std::string record = std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) +
                         "." + std::to_string(st.st_mtim.tv_nsec) + " ";
    if (S_ISREG(st.st_mode))
        record += ReadFile(entry.string());
    if (S_ISLNK(st.st_mode))
        record += std::filesystem::read_symlink(entry).string();
    return record;
}

}  // namespace varnhold::test
