/*
 * Reads a whole regular file into a string, and leaves the string empty on any failure so callers
 * never see part of a file.
 */
#include "file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace varnhold {

bool ReadRegularFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    if (path.find('\0') != std::string::npos)
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        // st_size only sizes the reserve; reading goes on until read returns 0, so a file whose
        // size changes is still read to its end.
        bytes.reserve(static_cast<size_t>(st.st_size));
        char buffer[1 << 16];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                ok = false;
            // 0 is end of file, which keeps ok; a failed read has already cleared it.
            if (got <= 0)
                break;
            bytes.append(buffer, static_cast<size_t>(got));
        }
    }
    ::close(fd);
    if (!ok)
        bytes.clear();  // unreadable: no half a file
    return ok;
}

}  // namespace varnhold
