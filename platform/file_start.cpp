#include "file_start.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace varnhold {

std::optional<FileStart> ReadFileStart(const std::string& path, size_t limit) {
    if (path.empty() || path.find('\0') != std::string::npos)
        return std::nullopt;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    std::optional<FileStart> start;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        start.emplace();
        start->bytes.resize(limit);
        size_t got = 0;
        // One byte past the limit tells a file of exactly `limit` bytes from a longer one.
        char extra = 0;
        for (;;) {
            char* into = got < limit ? start->bytes.data() + got : &extra;
            const size_t want = got < limit ? limit - got : 1;
            const ssize_t n = ::read(fd, into, want);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                start.reset();
                break;
            }
            if (n == 0) {
                start->whole = true;
                break;
            }
            if (got >= limit)
                break;  // there is more than the limit
            got += static_cast<size_t>(n);
        }
        if (start)
            start->bytes.resize(got);
    }
    ::close(fd);
    return start;
}

}  // namespace varnhold
