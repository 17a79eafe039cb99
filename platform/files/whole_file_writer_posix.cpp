// The whole-or-absent writer on Linux: the copy's own target (an unnamed file, else a hidden
// one), written through a descriptor and named by the copy's own steps.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/files/file_copy_errors_posix.h"
#include "platform/files/file_copy_target_posix.h"
#include "platform/files/file_size_signal_posix.h"
#include "platform/files/file_system.h"
#include "platform/files/whole_file_writer.h"

namespace varnhold {

namespace {

// The destination's folder, open for as long as the target that lives in it.
struct OpenFolder {
    explicit OpenFolder(int descriptor) : fd(descriptor) {}
    ~OpenFolder() { ::close(fd); }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    int fd;
};

}  // namespace

// Members go in reverse order: the target, which may still remove its hidden name, before
// the folder is closed.
struct WholeFileWriter::System {
    explicit System(int folderDescriptor) : folder(folderDescriptor), target(folderDescriptor) {}
    OpenFolder folder;
    CopyTarget target;
    std::string name;
    bool placed = false;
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
            Fail(errno, DescribeFileError(errno));
        return;
    }
    system_ = std::make_unique<System>(folderDescriptor);
    system_->name = std::move(name);
    if (const int error = system_->target.Create(0666); error != 0) {
        Fail(error,
             error == EEXIST ? "no free name for a temporary file" : DescribeFileError(error));
    }
}

WholeFileWriter::~WholeFileWriter() = default;

bool WholeFileWriter::Fail(int error, std::string reason) {
    if (failure_.reason.empty())
        failure_ = CopyResult{CopyOutcome::Failed, error, std::move(reason)};
    return false;
}

bool WholeFileWriter::Write(const void* bytes, size_t size) {
    if (!ok())
        return false;
    const int fd = system_->target.Descriptor();
    const char* next = static_cast<const char*>(bytes);
    FileSizeSignalHeld held;
    while (size > 0) {
        const ssize_t put = ::write(fd, next, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            const int error = put < 0 ? errno : ENOSPC;
            held.Drop();
            return Fail(error, DescribeFileError(error));
        }
        next += put;
        size -= static_cast<size_t>(put);
        position_ += static_cast<uint64_t>(put);
    }
    if (position_ > size_)
        size_ = position_;
    return true;
}

bool WholeFileWriter::Seek(uint64_t offset) {
    if (!ok())
        return false;
    if (::lseek(system_->target.Descriptor(), static_cast<off_t>(offset), SEEK_SET) < 0)
        return Fail(errno, DescribeFileError(errno));
    position_ = offset;
    return true;
}

CopyResult WholeFileWriter::Place(bool replace) {
    if (!ok())
        return failure_;
    if (system_->placed)
        return Fail(EINVAL, "the file was placed already"), failure_;
    system_->placed = true;
    CopyResult result = replace ? system_->target.PlaceReplacing(system_->name)
                                : system_->target.PlaceNew(system_->name);
    if (result.outcome == CopyOutcome::Failed)
        Fail(result.error, result.reason);
    return result;
}

}  // namespace varnhold
