#include "file_copy.h"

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
#include <cstdlib>
#include <memory>
#include <system_error>
#include <utility>

namespace varnhold {

namespace {

// copy_file_range takes any count; a large one lets the kernel move a whole file in a few calls.
constexpr size_t kCopyChunk = size_t{1} << 30;
// The size cp uses. Larger buffers measured no faster, and slower when other programs compete
// for the processor caches, since the bytes no longer stay cached between read and write.
constexpr size_t kBufferSize = size_t{128} << 10;
constexpr size_t kPageSize = 4096;
constexpr int kTemporaryNameAttempts = 100;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }

    // Some filesystems (NFS, FUSE) report a failed write only when the file is closed. On Linux
    // the descriptor is gone even when close says EINTR, so that is not a failure.
    int Close() {
        const int fd = std::exchange(fd_, -1);
        return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
    }

private:
    int fd_;
};

// The hidden file the bytes go into; removed unless it has taken the destination's name.
class TemporaryFile {
public:
    TemporaryFile(int folder, std::string name) : folder_(folder), name_(std::move(name)) {}
    ~TemporaryFile() {
        if (!kept_)
            ::unlinkat(folder_, name_.c_str(), 0);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const char* Name() const { return name_.c_str(); }
    void Keep() { kept_ = true; }

private:
    int folder_;
    std::string name_;
    bool kept_ = false;
};

CopyResult Failure(int error, std::string reason) {
    return CopyResult{CopyOutcome::Failed, error, std::move(reason)};
}

std::string Describe(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return "permission denied";
        case ENOSPC:
            return "the disk is full";
        case EDQUOT:
            return "the disk quota is used up";
        case EFBIG:
            return "the file is too large for the destination";
        case EROFS:
            return "the destination is read-only";
        case EISDIR:
            return "the destination is a folder";
        case ENAMETOOLONG:
            return "the name is too long";
        default:
            break;
    }
    std::string text = std::generic_category().message(error);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

// Folder and name of the destination; the name is empty when the path names a folder.
std::pair<std::string, std::string> SplitDestination(const std::string& destination) {
    const size_t slash = destination.rfind('/');
    if (slash == std::string::npos)
        return {".", destination};
    return {slash == 0 ? "/" : destination.substr(0, slash), destination.substr(slash + 1)};
}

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

bool CopyFileRangeUnusable(int error) {
    // Across filesystems, on filesystems without support, or blocked by a sandbox's
    // system-call filter. Should one of these stand for a real fault instead, the plain loop
    // meets it again and reports it.
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP ||
           error == ENOTSUP || error == EPERM || error == EBADF || error == ETXTBSY;
}

// Returns 0 or the errno of the failure.
int ReadWriteCopy(int from, int to) {
    struct Free {
        void operator()(char* memory) const { std::free(memory); }
    };
    // Page-aligned, as cp's is, so each page of the file is copied to and from one page of it.
    const std::unique_ptr<char[], Free> buffer(
        static_cast<char*>(std::aligned_alloc(kPageSize, kBufferSize)));
    if (!buffer)
        return ENOMEM;
    for (;;) {
        const ssize_t got = ::read(from, buffer.get(), kBufferSize);
        if (got == 0)
            return 0;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, buffer.get() + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            if (put == 0)
                return EIO;
            done += put;
        }
    }
}

// Copies from both descriptors' current offsets to the end of `from`. Returns 0 or the errno
// of the failure.
int CopyBytes(int from, int to) {
    bool copiedAny = false;
    for (;;) {
        const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, kCopyChunk, 0);
        if (copied > 0) {
            copiedAny = true;
            continue;
        }
        if (copied == 0) {
            if (copiedAny)
                return 0;
            // Some filesystems answer 0 at the start without copying anything; the plain loop
            // costs nothing for a file that really is empty.
            break;
        }
        if (errno == EINTR)
            continue;
        if (copiedAny || !CopyFileRangeUnusable(errno))
            return errno;
        break;
    }
    return ReadWriteCopy(from, to);
}

int RenameNoReplace(int folder, const char* from, const char* to) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 28))
    return ::renameat2(folder, from, folder, to, RENAME_NOREPLACE);
#else
    return static_cast<int>(
        ::syscall(SYS_renameat2, folder, from, folder, to, 1u /* RENAME_NOREPLACE */));
#endif
}

// Gives the temporary file the destination's name unless something already has it. Both ways
// are atomic: there is no moment where an existing entry could be overwritten.
CopyResult MoveIntoPlaceNoReplace(int folder, TemporaryFile& temporary, const std::string& name) {
    if (RenameNoReplace(folder, temporary.Name(), name.c_str()) == 0) {
        temporary.Keep();
        return {CopyOutcome::Copied, 0, ""};
    }
    if (errno == EEXIST)
        return {CopyOutcome::DestinationExists, 0, ""};
    if (errno != EINVAL && errno != ENOSYS)
        return Failure(errno, Describe(errno));
    // The filesystem lacks the no-replace rename; a hard link is no-replace too. The temporary
    // name is still removed afterwards, by the TemporaryFile.
    if (::linkat(folder, temporary.Name(), folder, name.c_str(), 0) == 0)
        return {CopyOutcome::Copied, 0, ""};
    if (errno == EEXIST)
        return {CopyOutcome::DestinationExists, 0, ""};
    if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOTSUP || errno == ENOSYS)
        return Failure(errno,
                       "the destination's filesystem cannot add a file without risk of "
                       "replacing another");
    return Failure(errno, Describe(errno));
}

}  // namespace

CopyResult CopyFileSafely(const std::string& source, const std::string& destination, bool replace) {
    if (source.find('\0') != std::string::npos)
        return Failure(ENOENT, "the stored file is missing");
    if (destination.find('\0') != std::string::npos)
        return Failure(EINVAL, "the destination name is not valid");
    const auto [folderPath, name] = SplitDestination(destination);
    if (destination.empty())
        return Failure(EINVAL, "the destination has no name");
    if (name.empty() || name == "." || name == "..")
        return Failure(EISDIR, "the destination is a folder");

    // O_NONBLOCK so that a named pipe in place of the file is refused instead of waiting forever
    // for a writer; it is taken off again once the file is known to be a regular one.
    const FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!in.IsOpen()) {
        if (errno == ENOENT || errno == ENOTDIR)
            return Failure(errno, "the stored file is missing");
        return Failure(errno, Describe(errno));
    }
    struct stat sourceStat {};
    if (::fstat(in.Get(), &sourceStat) != 0)
        return Failure(errno, Describe(errno));
    if (S_ISDIR(sourceStat.st_mode))
        return Failure(EISDIR, "the stored file is a folder");
    if (!S_ISREG(sourceStat.st_mode))
        return Failure(EINVAL, "the stored file is not a regular file");
    if (::fcntl(in.Get(), F_SETFL, ::fcntl(in.Get(), F_GETFL) & ~O_NONBLOCK) != 0)
        return Failure(errno, Describe(errno));

    // Early answers, so a large file is not copied only to be thrown away. They decide nothing
    // on their own: the final step checks again, atomically.
    struct stat destinationStat {};
    if (::lstat(destination.c_str(), &destinationStat) == 0) {
        if (!replace)
            return {CopyOutcome::DestinationExists, 0, ""};
        if (S_ISDIR(destinationStat.st_mode))
            return Failure(EISDIR, "the destination is a folder");
        if (destinationStat.st_dev == sourceStat.st_dev &&
            destinationStat.st_ino == sourceStat.st_ino)
            return Failure(EINVAL, "the destination is the stored file itself");
    }

    // Everything below works relative to the folder, so it cannot change under us halfway.
    const FileDescriptor folder(::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.IsOpen()) {
        if (errno == ENOENT || errno == ENOTDIR)
            return Failure(errno, "the folder does not exist");
        return Failure(errno, Describe(errno));
    }

    std::string temporaryName;
    int outFd = -1;
    for (int attempt = 0; attempt < kTemporaryNameAttempts && outFd < 0; ++attempt) {
        temporaryName = TemporaryName();
        outFd = ::openat(folder.Get(), temporaryName.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
        if (outFd < 0 && errno != EEXIST)
            return Failure(errno, Describe(errno));
    }
    if (outFd < 0)
        return Failure(EEXIST, "no free name for a temporary file");
    FileDescriptor out(outFd);
    TemporaryFile temporary(folder.Get(), temporaryName);

    if (const int error = CopyBytes(in.Get(), out.Get()); error != 0)
        return Failure(error, Describe(error));
    const timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
    if (::futimens(out.Get(), times) != 0)
        return Failure(errno, Describe(errno));
    // No fdatasync: it made copies several times slower than cp, and the game's files can be
    // copied again from the cache should a crash lose them.
    if (const int error = out.Close(); error != 0)
        return Failure(error, Describe(error));

    if (!replace)
        return MoveIntoPlaceNoReplace(folder.Get(), temporary, name);
    // rename replaces a symbolic link itself, never the file it points to.
    if (::renameat(folder.Get(), temporary.Name(), folder.Get(), name.c_str()) != 0)
        return Failure(errno, Describe(errno));
    temporary.Keep();
    return {CopyOutcome::Copied, 0, ""};
}

}  // namespace varnhold
