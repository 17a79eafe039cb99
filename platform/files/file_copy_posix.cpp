#include "platform/files/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/files/file_copy_bytes_posix.h"
#include "platform/files/file_copy_errors_posix.h"
#include "platform/files/file_copy_target_posix.h"
#include "platform/files/file_system.h"

namespace varnhold {

namespace {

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

CopyResult Failure(int error, std::string reason) {
    return CopyResult{CopyOutcome::Failed, error, std::move(reason)};
}

CopyResult Failure(int error) {
    return Failure(error, DescribeFileError(error));
}

// "Permission denied" alone could be the stored file's or the destination folder's: each
// failure says whose it is.
CopyResult ReadFailure(int error) {
    return Failure(error, "cannot read the stored file: " + DescribeFileError(error));
}

// A refusal in the destination's folder, told in no other words, is the folder's.
CopyResult InFolder(CopyResult result, const std::string& folderPath) {
    const bool refused = result.error == EACCES || result.error == EPERM;
    if (result.outcome == CopyOutcome::Failed && refused &&
        result.reason == DescribeFileError(result.error))
        result.reason = "cannot write into " + FolderNameOf(folderPath) + ": " + result.reason;
    return result;
}

// Folder and name of the destination; the name is empty when the path names a folder.
std::pair<std::string, std::string> SplitDestination(const std::string& destination) {
    const size_t slash = destination.rfind('/');
    if (slash == std::string::npos)
        return {".", destination};
    return {slash == 0 ? "/" : destination.substr(0, slash), destination.substr(slash + 1)};
}

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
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
        return InFolder(Failure(errno), folderPath);
    }

    // The stored file's permission bits, less the umask (applied by the kernel), as cp gives
    // them: a private file stays private.
    CopyTarget target(folder.Get());
    if (const int error = target.Create(sourceStat.st_mode & 0777); error != 0) {
        return error == EEXIST ? Failure(error, "no free name for a temporary file")
                               : InFolder(Failure(error), folderPath);
    }
    if (const int error = CopyBytes(in.Get(), target.Descriptor(), sourceStat.st_size); error != 0)
        return Failure(error);

    // A stored file written to while it was read gives a copy of neither version. Its size or
    // modification time shows that; the copy is then thrown away.
    struct stat sourceAfter {};
    if (::fstat(in.Get(), &sourceAfter) != 0)
        return Failure(errno);
    if (sourceAfter.st_size != sourceStat.st_size ||
        !SameTime(sourceAfter.st_mtim, sourceStat.st_mtim))
        return Failure(EAGAIN, "the stored file changed while it was copied");

    const timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
    if (::futimens(target.Descriptor(), times) != 0)
        return Failure(errno);
    // No fdatasync: it made copies several times slower than cp, and the game's files can be
    // copied again from the cache should a crash lose them.
    return InFolder(replace ? target.PlaceReplacing(name) : target.PlaceNew(name), folderPath);
}

}  // namespace varnhold
