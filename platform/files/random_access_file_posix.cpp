/*
 * POSIX side of RandomAccessFile: it opens with open and checks with fstat, and builds stamps from
 * st_size and st_mtim. Reads use pread, which leaves the descriptor's own offset alone.
 */
#include "platform/files/random_access_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace varnhold {

namespace {

RandomAccessFile::Stamp StampOf(const struct stat& st) {
    return {static_cast<uint64_t>(st.st_size), st.st_mtim.tv_sec,
            static_cast<uint32_t>(st.st_mtim.tv_nsec)};
}

}  // namespace

std::optional<RandomAccessFile> RandomAccessFile::OpenRegular(const std::string& path,
                                                              std::string& error) {
    // O_NONBLOCK: opening a named pipe with no writer would otherwise wait for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    // The type is checked on the open descriptor, so what is tested is what gets read, whatever
    // the path names afterwards.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "not a regular file";
        ::close(fd);
        return std::nullopt;
    }
    return RandomAccessFile(fd, StampOf(st));
}

std::optional<RandomAccessFile::Stamp> RandomAccessFile::StampNow() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        return std::nullopt;
    return StampOf(st);
}

void RandomAccessFile::Close(int fd) {
    if (fd >= 0)
        ::close(fd);
}

long long RandomAccessFile::ReadSomeAt(uint64_t offset, char* out, size_t length) const {
    for (;;) {
        const ssize_t got = ::pread(fd_, out, length, static_cast<off_t>(offset));
        // A read cut short by a signal is asked again; any other result, short reads included,
        // goes back to ReadAt.
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

}  // namespace varnhold
