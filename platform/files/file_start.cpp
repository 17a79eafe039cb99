#include "platform/files/file_start.h"

#include "platform/files/random_access_file.h"

namespace varnhold {

std::optional<FileStart> ReadFileStart(const std::string& path, size_t limit) {
    std::string error;
    const std::optional<RandomAccessFile> file = RandomAccessFile::Open(path, error);
    if (!file)
        return std::nullopt;
    std::optional<FileStart> start(std::in_place);
    // One byte past the limit tells a file of exactly `limit` bytes from a longer one.
    start->bytes.resize(limit + 1);
    const long long got = file->ReadAt(0, start->bytes.data(), limit + 1);
    if (got < 0)
        return std::nullopt;
    start->whole = static_cast<size_t>(got) <= limit;
    start->bytes.resize(start->whole ? static_cast<size_t>(got) : limit);
    return start;
}

}  // namespace varnhold
