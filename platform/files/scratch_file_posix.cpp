// The scratch file on Linux: O_TMPFILE in the folder, else a hidden file unlinked at once.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/file_copy_bytes_posix.h"
#include "platform/files/file_copy_errors_posix.h"
#include "platform/files/file_copy_target_posix.h"
#include "platform/files/scratch_file.h"

namespace varnhold {

namespace {

constexpr int kNameAttempts = 100;

// Returns the descriptor, or -1 with errno set.
int OpenScratch(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != ENOTSUP && errno != EISDIR))
        return fd;
    // No unnamed files here: a hidden name, given up as soon as the file is open.
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string path = prefix + TemporaryName();
        const int named =
            ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
        if (named >= 0) {
            ::unlink(path.c_str());
            return named;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

}  // namespace

struct ScratchFile::System {
    explicit System(int descriptor) : fd(descriptor) {}
    ~System() { ::close(fd); }
    int fd;
};

ScratchFile::ScratchFile(const std::string& folder) {
    const int fd = OpenScratch(folder.empty() ? "." : folder);
    if (fd < 0) {
        Fail(DescribeFileError(errno));
        return;
    }
    system_ = std::make_unique<System>(fd);
}

ScratchFile::~ScratchFile() = default;

bool ScratchFile::WriteHere(const void* bytes, size_t size) {
    const int error = WriteAll(system_->fd, bytes, size);
    return error == 0 || Fail(DescribeFileError(error));
}

bool ScratchFile::RewindHere() {
    return ::lseek(system_->fd, 0, SEEK_SET) == 0 || Fail(DescribeFileError(errno));
}

long long ScratchFile::ReadHere(void* out, size_t size) {
    for (;;) {
        const ssize_t got = ::read(system_->fd, out, size);
        if (got >= 0)
            return got;
        if (errno != EINTR) {
            Fail(DescribeFileError(errno));
            return -1;
        }
    }
}

}  // namespace varnhold
