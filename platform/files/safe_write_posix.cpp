// The safe writing of files on Linux: the copy, the whole-or-absent writer and the scratch file.
// The copy and the writer put their bytes into the same target (CopyTarget: an unnamed file,
// else a hidden one), written through a descriptor and named by the copy's own steps; the
// scratch file is O_TMPFILE in the folder, else a hidden file unlinked at once.
#include "platform/files/safe_write_posix.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/files/file_copy.h"
#include "platform/files/file_system.h"
#include "platform/files/scratch_file.h"
#include "platform/files/whole_file_writer.h"

namespace varnhold {

std::string DescribeFileError(int error) {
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

namespace {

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

private:
    int fd_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Writing the bytes

namespace {

// copy_file_range takes any count; a large one lets the kernel move a whole file in a few calls.
constexpr size_t kCopyChunk = size_t{1} << 30;
// The size cp uses. Larger buffers measured no faster, and slower when other programs compete
// for the processor caches, since the bytes no longer stay cached between read and write.
constexpr size_t kBufferSize = size_t{128} << 10;
constexpr size_t kPageSize = 4096;

// A write past the file-size limit (`ulimit -f`) fails with EFBIG, and the kernel also sends
// SIGXFSZ, which would end the whole program. Writers of files hold the signal back for the
// time they write, so that one file too large fails alone and the next is still tried.
//
// Blocks SIGXFSZ in this thread while it lives. The kernel sends that signal to the thread
// whose write met the limit, so a blocked one stays pending there until Drop() takes it.
// A caller that blocks the signal itself keeps it: nothing is dropped then. Holds nest: one
// made while another of ours holds the signal in this thread costs no system call, and its
// Drop() still takes what its own write raised (a FileCopier holds the signal for a whole run).
class FileSizeSignalHeld {
public:
    FileSizeSignalHeld() {
        if (holdsInThread_ == 0) {
            sigset_t before;
            blocked_ = ::pthread_sigmask(SIG_BLOCK, &Signal(), &before) == 0 &&
                       !sigismember(&before, SIGXFSZ);
            if (!blocked_)
                return;
        }
        ++holdsInThread_;
        ours_ = true;
    }
    ~FileSizeSignalHeld() {
        if (!ours_)
            return;
        --holdsInThread_;
        if (blocked_)
            ::pthread_sigmask(SIG_UNBLOCK, &Signal(), nullptr);
    }
    FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
    FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

    // Takes the signal a write past the limit raised, before it is unblocked.
    void Drop() {
        if (!ours_)
            return;
        sigset_t pending;
        if (::sigpending(&pending) != 0 || !sigismember(&pending, SIGXFSZ))
            return;
        const timespec noWait{};
        while (::sigtimedwait(&Signal(), nullptr, &noWait) < 0 && errno == EINTR) {
        }
    }

private:
    static const sigset_t& Signal() {
        static const sigset_t signal = [] {
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, SIGXFSZ);
            return set;
        }();
        return signal;
    }

    // The holds of ours in this thread that have the signal blocked.
    static thread_local int holdsInThread_;
    bool blocked_ = false;  // this one blocked it, and unblocks it when it goes
    bool ours_ = false;     // the signal is held by us: this hold's or an outer one's
};

thread_local int FileSizeSignalHeld::holdsInThread_ = 0;

bool CopyFileRangeUnusable(int error) {
    // Across filesystems, on filesystems without support, or blocked by a sandbox's
    // system-call filter. Should one of these stand for a real fault instead, the plain loop
    // meets it again and reports it.
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP ||
           error == ENOTSUP || error == EPERM || error == EBADF || error == ETXTBSY;
}

// What a copy with progress reports: after each step of this many bytes, which even a slow
// disk or network share (2.5 MB a second) writes within a tenth of a second, so a bar moves and
// a stop is heard in time.
constexpr size_t kProgressStep = size_t{256} << 10;

// Counts the bytes a copy has moved and tells the caller's progress; false once it asks to
// stop. Without a callback it costs one test per step.
class ProgressCount {
public:
    ProgressCount(const CopyProgress& progress, off_t size)
        : progress_(progress), total_(static_cast<std::uint64_t>(size)) {}
    bool Reporting() const { return static_cast<bool>(progress_); }
    bool Moved(size_t bytes) {
        copied_ += bytes;
        return !progress_ || progress_(std::min(copied_, total_), total_);
    }

private:
    const CopyProgress& progress_;
    std::uint64_t total_;
    std::uint64_t copied_ = 0;
};

// Returns 0, ECANCELED when the progress asked to stop, or the errno of the failure.
int ReadWriteCopy(int from, int to, ProgressCount& count) {
    struct Free {
        void operator()(char* memory) const { std::free(memory); }
    };
    // Page-aligned, as cp's is, so each page of the file is copied to and from one page of it.
    const std::unique_ptr<char[], Free> buffer(
        static_cast<char*>(std::aligned_alloc(kPageSize, kBufferSize)));
    if (!buffer)
        return ENOMEM;
    size_t sinceReport = 0;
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
        sinceReport += static_cast<size_t>(got);
        if (sinceReport >= kProgressStep) {
            if (!count.Moved(sinceReport))
                return ECANCELED;
            sinceReport = 0;
        }
    }
}

int CopyAll(int from, int to, off_t size, ProgressCount& count) {
    // One call moves a whole file unless the caller wants to hear how it goes.
    const size_t chunk = count.Reporting() ? kProgressStep : kCopyChunk;
    bool copiedAny = false;
    for (off_t done = 0;;) {
        const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, chunk, 0);
        if (copied > 0) {
            copiedAny = true;
            done += copied;
            if (!count.Moved(static_cast<size_t>(copied)))
                return ECANCELED;
            // Saves the call that would only find the end: most stored files take one call.
            if (done >= size)
                return 0;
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
    return ReadWriteCopy(from, to, count);
}

// Copies from both descriptors' current offsets to the end of `from`: by the kernel's copy where
// it can, else by reading and writing. `size` is what `from` held when it was opened: once that
// much is copied the copy ends without asking for more (a file that grew meanwhile is the
// caller's to notice). Returns 0, ECANCELED when `progress` asked to stop, or the errno of the
// failure.
//
// A file-size limit (`ulimit -f`) met on the way fails the copy with EFBIG. The kernel also
// sends SIGXFSZ, which would end the whole program; it is held back for the copy and dropped,
// so one file too large fails alone and the next is still tried.
int CopyBytes(int from, int to, off_t size, const CopyProgress& progress) {
    FileSizeSignalHeld held;
    ProgressCount count(progress, size);
    const int error = CopyAll(from, to, size, count);
    if (error != 0)
        held.Drop();
    return error;
}

// Writes all `size` bytes at the descriptor's offset, the file-size limit met as CopyBytes meets
// it. Returns 0 or the errno of the failure.
int WriteAll(int to, const void* bytes, size_t size) {
    const char* next = static_cast<const char*>(bytes);
    FileSizeSignalHeld held;
    while (size > 0) {
        const ssize_t put = ::write(to, next, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            const int error = put < 0 ? errno : ENOSPC;
            held.Drop();
            return error;
        }
        next += put;
        size -= static_cast<size_t>(put);
    }
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The file the bytes go into

namespace {

constexpr int kTemporaryNameAttempts = 100;

// An unnamed file is named through its entry in /proc, or by its descriptor alone (linkat with
// AT_EMPTY_PATH), which before Linux 6.10 needs a privilege; without /proc mounted, only named
// temporary files will do.
bool CanNameUnnamedFiles() {
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

// Whether an unnamed file is named by its descriptor: tried first, since it spares the walk
// through /proc (a fifth of the time of a small file's copy), until the kernel is seen to refuse
// it for want of the privilege.
std::atomic<bool> linkByDescriptor{true};

int RenameNoReplace(int folder, const char* from, const char* to) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 28))
    return ::renameat2(folder, from, folder, to, RENAME_NOREPLACE);
#else
    return static_cast<int>(
        ::syscall(SYS_renameat2, folder, from, folder, to, 1u /* RENAME_NOREPLACE */));
#endif
}

// A fresh hidden name for a temporary file: kTemporaryFilePrefix and twelve random letters.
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

// The file a copy's bytes go into before it takes the destination's name. Where the
// filesystem allows, the file has no name at all (O_TMPFILE): nothing of it shows in the
// folder until it is whole, and a program killed meanwhile leaves nothing behind. Elsewhere it
// is a hidden ".varnhold-" file beside the destination. Whatever has not taken the
// destination's name is removed when the object goes.
class CopyTarget {
public:
    // `folder`: the destination's folder, open (O_PATH will do) for as long as the object lives.
    // `closeReports`: whether closing a file there may report a write that failed late (see
    // DestinationFolder::CloseReports).
    explicit CopyTarget(int folder, bool closeReports = true)
        : folder_(folder), closeReports_(closeReports) {}
    ~CopyTarget();
    CopyTarget(const CopyTarget&) = delete;
    CopyTarget& operator=(const CopyTarget&) = delete;

    // Makes the file with `mode` less the umask. Returns 0 or the errno of the failure.
    int Create(mode_t mode);
    int Descriptor() const { return fd_; }

    // Gives the file `name` unless something already stands there. The step that names it
    // refuses an existing entry itself, so nothing that appears meanwhile is ever replaced.
    CopyResult PlaceNew(const char* name);
    // Gives the file `name` in one step, replacing what stands there: a symbolic link itself,
    // never the file it points to.
    CopyResult PlaceReplacing(const char* name);

private:
    int CreateNamed(mode_t mode);
    // Gives the unnamed file a name; returns 0 or the errno.
    int Link(const char* name);
    int LinkThroughProc(const char* name);
    // Returns 0 or the errno of a write the filesystem reports only now.
    int Close();

    int folder_;
    bool closeReports_;
    int fd_ = -1;
    bool unnamed_ = false;
    std::string temporaryName_;  // the hidden name while the file has it, else ""
};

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

int CopyTarget::Link(const char* name) {
    if (linkByDescriptor.load(std::memory_order_relaxed)) {
        if (::linkat(fd_, "", folder_, name, AT_EMPTY_PATH) == 0)
            return 0;
        // ENOENT is also the refusal of a kernel that wants the privilege: /proc tells.
        if (errno != ENOENT)
            return errno;
        const int error = LinkThroughProc(name);
        if (error == 0)
            linkByDescriptor.store(false, std::memory_order_relaxed);
        return error;
    }
    return LinkThroughProc(name);
}

int CopyTarget::LinkThroughProc(const char* name) {
    // "/proc/self/fd/" and the number, written out by hand: snprintf costs more than the
    // rest of the step on a copy of a small file.
    char path[32] = "/proc/self/fd/";
    char digits[12];
    size_t count = 0;
    for (unsigned number = static_cast<unsigned>(fd_); count == 0 || number != 0; number /= 10)
        digits[count++] = static_cast<char>('0' + number % 10);
    char* next = path + 14;
    while (count > 0)
        *next++ = digits[--count];
    *next = '\0';
    return ::linkat(AT_FDCWD, path, folder_, name, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

int CopyTarget::Close() {
    // Some filesystems (NFS, FUSE) report a failed write only when the file is closed. On Linux
    // the descriptor is gone even when close says EINTR, so that is not a failure.
    const int fd = std::exchange(fd_, -1);
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

CopyResult CopyTarget::PlaceNew(const char* name) {
    if (unnamed_) {
        // linkat never replaces: it fails when the name is taken.
        if (const int error = Link(name); error != 0)
            return error == EEXIST ? DestinationExists() : Failure(error);
        // Who the file is, should closing it fail; not asked where closing cannot.
        struct stat placed {};
        const bool known = closeReports_ && ::fstat(fd_, &placed) == 0;
        if (const int error = Close(); error != 0) {
            // The file is already in place but not whole: take it away again, unless someone
            // has put another file there meanwhile.
            struct stat now {};
            if (known && ::fstatat(folder_, name, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                now.st_dev == placed.st_dev && now.st_ino == placed.st_ino) {
                ::unlinkat(folder_, name, 0);
            }
            return Failure(error);
        }
        return Copied();
    }

    if (const int error = Close(); error != 0)
        return Failure(error);
    if (RenameNoReplace(folder_, temporaryName_.c_str(), name) == 0) {
        temporaryName_.clear();
        return Copied();
    }
    if (errno == EEXIST)
        return DestinationExists();
    if (errno != EINVAL && errno != ENOSYS)
        return Failure(errno);
    // The filesystem lacks the no-replace rename; a hard link is no-replace too. The temporary
    // name is still removed afterwards, by the destructor.
    if (::linkat(folder_, temporaryName_.c_str(), folder_, name, 0) == 0)
        return Copied();
    if (errno == EEXIST)
        return DestinationExists();
    if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOTSUP || errno == ENOSYS)
        return Failure(errno,
                       "the destination's filesystem cannot add a file without risk of "
                       "replacing another");
    return Failure(errno);
}

CopyResult CopyTarget::PlaceReplacing(const char* name) {
    if (unnamed_) {
        // Only a rename replaces in one step, and it needs a name to move from: the file takes
        // a hidden one just for that moment.
        for (int attempt = 0; attempt < kTemporaryNameAttempts && temporaryName_.empty();
             ++attempt) {
            std::string temporary = TemporaryName();
            if (const int error = Link(temporary.c_str()); error == 0) {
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
    if (::renameat(folder_, temporaryName_.c_str(), folder_, name) != 0)
        return Failure(errno);
    temporaryName_.clear();
    return Copied();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The copy

namespace {

// "Permission denied" alone could be the stored file's or the destination folder's: each
// failure says whose it is.
CopyResult ReadFailure(int error) {
    return Failure(error, "cannot read the stored file: " + DescribeFileError(error));
}

// A refusal in the destination's folder, told in no other words, is the folder's.
CopyResult InFolder(CopyResult result, std::string_view folderPath) {
    const bool refused = result.error == EACCES || result.error == EPERM;
    if (result.outcome == CopyOutcome::Failed && refused &&
        result.reason == DescribeFileError(result.error))
        result.reason = "cannot write into " + FolderNameOf(folderPath) + ": " + result.reason;
    return result;
}

// Folder and name of the destination, the name empty when the path names a folder. Both lie in
// `destination`; the name runs to its end.
std::pair<std::string_view, const char*> SplitDestination(const std::string& destination) {
    const size_t slash = destination.rfind('/');
    if (slash == std::string::npos)
        return {".", destination.c_str()};
    const std::string_view folder =
        slash == 0 ? std::string_view("/") : std::string_view(destination).substr(0, slash);
    return {folder, destination.c_str() + slash + 1};
}

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The stored file as a copy's check reads it: through the copy's own descriptor, at offsets of
// its own, so the copy still starts at the beginning.
class OpenSource final : public CopySource {
public:
    OpenSource(int fd, off_t size) : fd_(fd), size_(static_cast<std::uint64_t>(size)) {}
    std::uint64_t Size() const override { return size_; }
    long long ReadAt(std::uint64_t offset, char* out, std::size_t length) const override {
        std::size_t done = 0;
        while (done < length) {
            const ssize_t got =
                ::pread(fd_, out + done, length - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return -1;
            if (got == 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        return static_cast<long long>(done);
    }

private:
    int fd_;
    std::uint64_t size_;
};

// The destination's folder, open (O_PATH will do) for the copies into it: for one copy alone,
// or kept by a FileCopier from one copy to the next while they go into the same folder.
class DestinationFolder {
public:
    DestinationFolder() = default;
    ~DestinationFolder() { Forget(); }
    DestinationFolder(const DestinationFolder&) = delete;
    DestinationFolder& operator=(const DestinationFolder&) = delete;

    // The folder at `path`, open; -1 with errno set when it cannot be opened. `kept` tells
    // whether it was open already.
    int Open(std::string_view path, bool& kept) {
        kept = fd_ >= 0 && path == path_;
        if (kept)
            return fd_;
        Forget();
        path_ = path;
        fd_ = ::open(path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) {
            path_.clear();
            return fd_;
        }
        struct statfs filesystem {};
        closeReports_ = ::fstatfs(fd_, &filesystem) != 0 || !CloseNeverReports(filesystem.f_type);
        return fd_;
    }
    // Whether closing a file written in the folder may report a write that failed late, as on
    // NFS or FUSE. Where it cannot, the copy does not ask who its file is before it closes it.
    bool CloseReports() const { return closeReports_; }
    // Whether the folder open is still there and still the one its path names: not removed
    // (and perhaps made again) or replaced since it was opened.
    bool StillNamed() const {
        struct stat open {};
        struct stat named {};
        return fd_ >= 0 && ::fstat(fd_, &open) == 0 && open.st_nlink > 0 &&
               ::stat(path_.c_str(), &named) == 0 && named.st_dev == open.st_dev &&
               named.st_ino == open.st_ino;
    }
    // Closes the folder, so that the next copy opens it afresh.
    void Forget() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        path_.clear();
    }

private:
    // The local filesystems whose files have no step at close (their file operations have no
    // flush), so that closing a file there never reports a failed write.
    static bool CloseNeverReports(decltype(statfs::f_type) type) {
        switch (type) {
            case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
            case XFS_SUPER_MAGIC:
            case BTRFS_SUPER_MAGIC:
            case TMPFS_MAGIC:
                return true;
            default:
                return false;
        }
    }

    int fd_ = -1;
    std::string path_;
    bool closeReports_ = true;
};

// CopyFileSafely with the destination's folder opened, or found open, in `folders`; `kept` is
// set when it was found open.
CopyResult CopyThrough(DestinationFolder& folders, const std::string& source,
                       const std::string& destination, bool replace, const CopyProgress& progress,
                       const CopyCheck& check, bool& kept) {
    if (source.find('\0') != std::string::npos)
        return Failure(ENOENT, "the stored file is missing");
    if (destination.find('\0') != std::string::npos)
        return Failure(EINVAL, "the destination name is not valid");
    const auto [folderPath, name] = SplitDestination(destination);
    if (destination.empty())
        return Failure(EINVAL, "the destination has no name");
    if (const std::string_view bare = name; bare.empty() || bare == "." || bare == "..")
        return Failure(EISDIR, "the destination is a folder");

    // O_NONBLOCK so that a named pipe in place of the file is refused instead of waiting forever
    // for a writer; it is taken off again once the file is known to be a regular one.
    const FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!in.IsOpen()) {
        if (errno == ENOENT || errno == ENOTDIR)
            return Failure(errno, "the stored file is missing");
        return ReadFailure(errno);
    }
    struct stat sourceStat {};
    if (::fstat(in.Get(), &sourceStat) != 0)
        return ReadFailure(errno);
    if (S_ISDIR(sourceStat.st_mode))
        return Failure(EISDIR, "the stored file is a folder");
    if (!S_ISREG(sourceStat.st_mode))
        return Failure(EINVAL, "the stored file is not a regular file");
    // F_SETFL sets only the status flags, and O_NONBLOCK is the one we set.
    if (::fcntl(in.Get(), F_SETFL, 0) != 0)
        return ReadFailure(errno);
    if (check && !check(OpenSource(in.Get(), sourceStat.st_size)))
        return {CopyOutcome::Refused, 0, ""};

    // Everything below works relative to the folder, so it cannot change under us halfway.
    const int folder = folders.Open(folderPath, kept);
    if (folder < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return Failure(errno, "the folder does not exist");
        return InFolder(Failure(errno), folderPath);
    }

    // Early answers, so a large file is not copied only to be thrown away. They decide nothing
    // on their own: the final step checks again, atomically. Looked up in the folder already
    // open: one name, not the whole path again (a path walk a file, on an install of thousands).
    struct stat destinationStat {};
    if (::fstatat(folder, name, &destinationStat, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!replace)
            return {CopyOutcome::DestinationExists, 0, ""};
        if (S_ISDIR(destinationStat.st_mode))
            return Failure(EISDIR, "the destination is a folder");
        if (destinationStat.st_dev == sourceStat.st_dev &&
            destinationStat.st_ino == sourceStat.st_ino)
            return Failure(EINVAL, "the destination is the stored file itself");
    }

    // The stored file's permission bits, less the umask (applied by the kernel), as cp gives
    // them: a private file stays private.
    CopyTarget target(folder, folders.CloseReports());
    if (const int error = target.Create(sourceStat.st_mode & 0777); error != 0) {
        return error == EEXIST ? Failure(error, "no free name for a temporary file")
                               : InFolder(Failure(error), folderPath);
    }
    const auto total = static_cast<std::uint64_t>(sourceStat.st_size);
    if (progress && !progress(0, total))
        return {CopyOutcome::Cancelled, ECANCELED, ""};
    if (const int error = CopyBytes(in.Get(), target.Descriptor(), sourceStat.st_size, progress);
        error != 0)
        return error == ECANCELED ? CopyResult{CopyOutcome::Cancelled, ECANCELED, ""}
                                  : Failure(error);

    // A stored file written to while it was read gives a copy of neither version. Its size or
    // modification time shows that; the copy is then thrown away.
    struct stat sourceAfter {};
    if (::fstat(in.Get(), &sourceAfter) != 0)
        return Failure(errno);
    if (sourceAfter.st_size != sourceStat.st_size ||
        !SameTime(sourceAfter.st_mtim, sourceStat.st_mtim))
        return Failure(EAGAIN, kStoredFileChanged);

    const timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
    if (::futimens(target.Descriptor(), times) != 0)
        return Failure(errno);
    // No fdatasync: it made copies several times slower than cp, and the game's files can be
    // copied again from the cache should a crash lose them.
    const CopyResult placed =
        InFolder(replace ? target.PlaceReplacing(name) : target.PlaceNew(name), folderPath);
    if (progress && placed.outcome == CopyOutcome::Copied)
        progress(total, total);
    return placed;
}

}  // namespace

CopyResult CopyFileSafely(const std::string& source, const std::string& destination, bool replace,
                          const CopyProgress& progress, const CopyCheck& check) {
    DestinationFolder folder;
    bool kept = false;
    return CopyThrough(folder, source, destination, replace, progress, check, kept);
}

struct FileCopier::System {
    DestinationFolder folder;
    // Made by the first copy, in the thread that copies.
    std::optional<FileSizeSignalHeld> held;
};

FileCopier::FileCopier() : system_(std::make_unique<System>()) {}

FileCopier::~FileCopier() = default;

CopyResult FileCopier::Copy(const std::string& source, const std::string& destination, bool replace,
                            const CopyProgress& progress, const CopyCheck& check) {
    if (!system_->held)
        system_->held.emplace();
    bool kept = false;
    CopyResult result =
        CopyThrough(system_->folder, source, destination, replace, progress, check, kept);
    if (result.outcome != CopyOutcome::Failed)
        return result;
    // The folder kept open may have been removed, and perhaps made again, or replaced: then
    // the copy is tried once more in the folder the path names now, and answers as a copy on
    // its own would.
    const bool retry = kept && !system_->folder.StillNamed();
    system_->folder.Forget();
    if (retry) {
        result = CopyThrough(system_->folder, source, destination, replace, progress, check, kept);
        if (result.outcome == CopyOutcome::Failed)
            system_->folder.Forget();
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// The whole-or-absent writer: the copy's own target

// Members go in reverse order: the target, which may still remove its hidden name, before
// the folder is closed.
struct WholeFileWriter::System {
    explicit System(int folderDescriptor) : folder(folderDescriptor), target(folderDescriptor) {}
    FileDescriptor folder;  // the destination's folder, open for as long as the target in it
    CopyTarget target;
    std::string name;
    std::string folderPath;
};

WholeFileWriter::WholeFileWriter(const std::string& destination) {
    std::string name = NamePart(destination);
    if (destination.find('\0') != std::string::npos || name.empty() || name == "." ||
        name == "..") {
        Fail(EINVAL, "the destination name is not valid");
        return;
    }
    const size_t folderLength = destination.size() - name.size();
    const std::string folder =
        folderLength == 0 ? std::string(".") : destination.substr(0, folderLength);
    const int folderDescriptor = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            Fail(errno, "the folder does not exist");
        else
            Fail(InFolder(Failure(errno), folder));
        return;
    }
    system_ = std::make_unique<System>(folderDescriptor);
    system_->name = std::move(name);
    system_->folderPath = folder;
    if (const int error = system_->target.Create(0666); error != 0) {
        Fail(error == EEXIST ? Failure(error, "no free name for a temporary file")
                             : InFolder(Failure(error), folder));
    }
}

WholeFileWriter::~WholeFileWriter() = default;

bool WholeFileWriter::WriteHere(const void* bytes, size_t size) {
    const int error = WriteAll(system_->target.Descriptor(), bytes, size);
    return error == 0 || Fail(error, DescribeFileError(error));
}

bool WholeFileWriter::SeekHere(uint64_t offset) {
    return ::lseek(system_->target.Descriptor(), static_cast<off_t>(offset), SEEK_SET) >= 0 ||
           Fail(errno, DescribeFileError(errno));
}

CopyResult WholeFileWriter::PlaceHere(bool replace) {
    return InFolder(replace ? system_->target.PlaceReplacing(system_->name.c_str())
                            : system_->target.PlaceNew(system_->name.c_str()),
                    system_->folderPath);
}

void WholeFileWriter::Drop() {
    system_.reset();
}

// ---------------------------------------------------------------------------------------------
// The scratch file

namespace {

// Returns the descriptor, or -1 with errno set.
int OpenScratch(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != ENOTSUP && errno != EISDIR))
        return fd;
    // No unnamed files here: a hidden name, given up as soon as the file is open.
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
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
    explicit System(int descriptor) : file(descriptor) {}
    FileDescriptor file;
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
    const int error = WriteAll(system_->file.Get(), bytes, size);
    return error == 0 || Fail(DescribeFileError(error));
}

bool ScratchFile::RewindHere() {
    return ::lseek(system_->file.Get(), 0, SEEK_SET) == 0 || Fail(DescribeFileError(errno));
}

long long ScratchFile::ReadHere(void* out, size_t size) {
    for (;;) {
        const ssize_t got = ::read(system_->file.Get(), out, size);
        if (got >= 0)
            return got;
        if (errno != EINTR) {
            Fail(DescribeFileError(errno));
            return -1;
        }
    }
}

}  // namespace varnhold
