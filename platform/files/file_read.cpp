#include "platform/files/file_read.h"

#include <optional>

#include "platform/files/random_access_file.h"
#include "platform/memory/huge_pages.h"

namespace varnhold {

bool ReadRegularFile(const std::string& path, std::string& bytes, std::string* problem) {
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

}  // namespace varnhold
