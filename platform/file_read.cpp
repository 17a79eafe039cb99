#include "file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "huge_pages.h"

namespace varnhold {

namespace {

bool Fail(std::string* problem, const char* text) {
    if (problem)
        *problem = text;
    return false;
}

}  // namespace

bool ReadRegularFile(const std::string& path, std::string& bytes, std::string* problem) {
    bytes.clear();
    if (path.empty() || path.find('\0') != std::string::npos)
        return Fail(problem, std::strerror(ENOENT));
    // O_NONBLOCK: opening a named pipe would otherwise wait for a writer for ever. Whatever is
    // not a regular file is refused before anything is read from it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return Fail(problem, std::strerror(errno));
    struct stat st {};
    const char* failure = nullptr;
    if (::fstat(fd, &st) != 0) {
        failure = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        failure = "not a regular file";
    } else {
        bytes.reserve(static_cast<size_t>(st.st_size));
        PreferHugePages(bytes.data(), bytes.capacity());
        char buffer[1 << 16];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                failure = std::strerror(errno);
            if (got <= 0)
                break;
            bytes.append(buffer, static_cast<size_t>(got));
        }
    }
    ::close(fd);
    if (failure) {
        bytes.clear();  // unreadable: no half a file
        return Fail(problem, failure);
    }
    return true;
}

}  // namespace varnhold
