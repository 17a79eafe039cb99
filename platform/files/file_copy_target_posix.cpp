#include "platform/files/file_copy_target_posix.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "platform/files/file_copy_errors_posix.h"

namespace varnhold {

namespace {

constexpr int kTemporaryNameAttempts = 100;

CopyResult Failure(int error, std::string reason) {
    return CopyResult{CopyOutcome::Failed, error, std::move(reason)};
}

CopyResult Failure(int error) {
    return Failure(error, DescribeFileError(error));
}

CopyResult Copied() {
    return CopyResult{CopyOutcome::Copied, 0, ""};
}

CopyResult DestinationExists() {
    return CopyResult{CopyOutcome::DestinationExists, 0, ""};
}

// An unnamed file is named through its entry in /proc (linkat with AT_EMPTY_PATH needs a
// privilege); without /proc mounted, only named temporary files will do.
bool CanNameUnnamedFiles() {
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

int RenameNoReplace(int folder, const char* from, const char* to) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 28))
    return ::renameat2(folder, from, folder, to, RENAME_NOREPLACE);
#else
    return static_cast<int>(
        ::syscall(SYS_renameat2, folder, from, folder, to, 1u /* RENAME_NOREPLACE */));
#endif
}

}  // namespace

std::string TemporaryName() {
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
        // No randomness this early after boot: the time and process id are unique enough, and a
        // clash only costs another attempt.
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        bits = static_cast<std::uint64_t>(now.tv_sec) * 1000000000u +
               static_cast<std::uint64_t>(now.tv_nsec);
        bits ^= static_cast<std::uint64_t>(::getpid()) << 40;
    }
    bits += counter.fetch_add(1, std::memory_order_relaxed);
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuv";
    std::string name = kTemporaryFilePrefix;
    for (int i = 0; i < 12; ++i, bits >>= 5)
        name += kDigits[bits & 31];
    return name;
}

CopyTarget::~CopyTarget() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!temporaryName_.empty())
        ::unlinkat(folder_, temporaryName_.c_str(), 0);
}

int CopyTarget::Create(mode_t mode) {
    if (CanNameUnnamedFiles()) {
        fd_ = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd_ >= 0) {
            unnamed_ = true;
            return 0;
        }
        // The filesystem, or a kernel older than 3.11, has no unnamed files; every other
        // failure would meet a named file too.
        if (errno != EOPNOTSUPP && errno != ENOTSUP && errno != EISDIR)
            return errno;
    }
    return CreateNamed(mode);
}

int CopyTarget::CreateNamed(mode_t mode) {
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        std::string name = TemporaryName();
        fd_ = ::openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                       mode);
        if (fd_ >= 0) {
            temporaryName_ = std::move(name);
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

int CopyTarget::Link(const std::string& name) {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd_);
    return ::linkat(AT_FDCWD, path, folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

int CopyTarget::Close() {
    // Some filesystems (NFS, FUSE) report a failed write only when the file is closed. On Linux
    // the descriptor is gone even when close says EINTR, so that is not a failure.
    const int fd = std::exchange(fd_, -1);
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

CopyResult CopyTarget::PlaceNew(const std::string& name) {
    if (unnamed_) {
        // linkat never replaces: it fails when the name is taken.
        if (const int error = Link(name); error != 0)
            return error == EEXIST ? DestinationExists() : Failure(error);
        struct stat placed {};
        const bool known = ::fstat(fd_, &placed) == 0;
        if (const int error = Close(); error != 0) {
            // The file is already in place but not whole: take it away again, unless someone
            // has put another file there meanwhile.
            struct stat now {};
            if (known && ::fstatat(folder_, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                now.st_dev == placed.st_dev && now.st_ino == placed.st_ino) {
                ::unlinkat(folder_, name.c_str(), 0);
            }
            return Failure(error);
        }
        return Copied();
    }

    if (const int error = Close(); error != 0)
        return Failure(error);
    if (RenameNoReplace(folder_, temporaryName_.c_str(), name.c_str()) == 0) {
        temporaryName_.clear();
        return Copied();
    }
    if (errno == EEXIST)
        return DestinationExists();
    if (errno != EINVAL && errno != ENOSYS)
        return Failure(errno);
    // The filesystem lacks the no-replace rename; a hard link is no-replace too. The temporary
    // name is still removed afterwards, by the destructor.
    if (::linkat(folder_, temporaryName_.c_str(), folder_, name.c_str(), 0) == 0)
        return Copied();
    if (errno == EEXIST)
        return DestinationExists();
    if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOTSUP || errno == ENOSYS)
        return Failure(errno,
                       "the destination's filesystem cannot add a file without risk of "
                       "replacing another");
    return Failure(errno);
}

CopyResult CopyTarget::PlaceReplacing(const std::string& name) {
    if (unnamed_) {
        // Only a rename replaces in one step, and it needs a name to move from: the file takes
        // a hidden one just for that moment.
        for (int attempt = 0; attempt < kTemporaryNameAttempts && temporaryName_.empty();
             ++attempt) {
            std::string temporary = TemporaryName();
            if (const int error = Link(temporary); error == 0) {
                temporaryName_ = std::move(temporary);
            } else if (error != EEXIST) {
                return Failure(error);
            }
        }
        if (temporaryName_.empty())
            return Failure(EEXIST, "no free name for a temporary file");
    }
    if (const int error = Close(); error != 0)
        return Failure(error);
    // rename replaces a symbolic link itself, never the file it points to.
    if (::renameat(folder_, temporaryName_.c_str(), folder_, name.c_str()) != 0)
        return Failure(errno);
    temporaryName_.clear();
    return Copied();
}

}  // namespace varnhold
