/*
 * Lists a folder's entry names with opendir and readdir, drops "." and "..", and sorts the rest
 * bytewise. An embedded NUL or an opendir failure returns nullopt with DescribeFileError's reason
 * in problem.
 */
#include "platform/files/folder_entries.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/files/safe_write_posix.h"

namespace varnhold {

std::optional<std::vector<std::string>> ListFolderEntryNames(const std::string& folder,
                                                             std::string& problem) {
    if (folder.find('\0') != std::string::npos) {
        problem = DescribeFileError(EINVAL);
        return std::nullopt;
    }
    // closedir runs on every return once opendir has succeeded.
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
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace varnhold
