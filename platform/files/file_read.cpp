#include "platform/files/file_read.h"

#include <optional>

#include "platform/files/random_access_file.h"
#include "platform/memory/huge_pages.h"

namespace varnhold {

namespace {

template <typename Text>
bool ReadWholeFile(const std::string& path, Text& bytes, std::string* problem) {
    bytes.clear();
    std::string error;
    const std::optional<RandomAccessFile> file = RandomAccessFile::Open(path, error);
    if (file) {
        bytes.reserve(static_cast<size_t>(file->Size()));
        PreferHugePages(bytes.data(), bytes.capacity());
        // To the end as it is now: a file that grew since it was opened is read whole.
        char buffer[1 << 16];
        for (;;) {
            const long long got = file->ReadAt(bytes.size(), buffer, sizeof buffer);
            if (got < 0) {
                error = "cannot be read";
                break;
            }
            if (got == 0)
                return true;
            bytes.append(buffer, static_cast<size_t>(got));
        }
    }
    bytes.clear();  // unreadable: no half a file
    if (problem)
        *problem = error;
    return false;
}

}  // namespace

bool ReadRegularFile(const std::string& path, std::string& bytes, std::string* problem) {
    return ReadWholeFile(path, bytes, problem);
}

bool ReadRegularFile(const std::string& path, LargeText& bytes, std::string* problem) {
    return ReadWholeFile(path, bytes, problem);
}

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
