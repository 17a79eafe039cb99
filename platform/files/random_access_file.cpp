/*
 * Holds the parts of RandomAccessFile shared by every system: Open screens the path before the
 * system's OpenRegular, ReadAt loops over single system reads, and Unchanged compares a fresh
 * stamp with the one taken at opening.
 */
#include "platform/files/random_access_file.h"

namespace varnhold {

std::optional<RandomAccessFile> RandomAccessFile::Open(const std::string& path,
                                                       std::string& error) {
    // An embedded zero would cut the path short at the system call, naming some other file.
    if (path.empty() || path.find('\0') != std::string::npos) {
        error = "No such file or directory";
        return std::nullopt;
    }
    return OpenRegular(path, error);
}

long long RandomAccessFile::ReadAt(uint64_t offset, char* out, size_t length) const {
    size_t done = 0;
    while (done < length) {
        const long long got = ReadSomeAt(offset + done, out + done, length - done);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return static_cast<long long>(done);
}

bool RandomAccessFile::Unchanged() const {
    const std::optional<Stamp> now = StampNow();
    return now && *now == opened_;
}

}  // namespace varnhold
