#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace varnhold {

// The first bytes of a regular file, at most `limit` of them; nullopt when the path names no
// regular file (a folder, a named pipe, a device) or it cannot be read. The file is opened
// without blocking, so a named pipe at the path never stalls the caller.
struct FileStart {
    std::string bytes;
    bool whole = false;  // the file ended within the limit
};
std::optional<FileStart> ReadFileStart(const std::string& path, size_t limit);

}  // namespace varnhold
