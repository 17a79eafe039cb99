// The whole-or-absent writer on Linux: the copy's own target (an unnamed file, else a hidden
// one), written through a descriptor and named by the copy's own steps.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/files/file_copy_bytes_posix.h"
#include "platform/files/file_copy_errors_posix.h"
#include "platform/files/file_copy_target_posix.h"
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

bool WholeFileWriter::WriteHere(const void* bytes, size_t size) {
    const int error = WriteAll(system_->target.Descriptor(), bytes, size);
    return error == 0 || Fail(error, DescribeFileError(error));
}

bool WholeFileWriter::SeekHere(uint64_t offset) {
    return ::lseek(system_->target.Descriptor(), static_cast<off_t>(offset), SEEK_SET) >= 0 ||
           Fail(errno, DescribeFileError(errno));
}

CopyResult WholeFileWriter::PlaceHere(bool replace) {
    return replace ? system_->target.PlaceReplacing(system_->name)
                   : system_->target.PlaceNew(system_->name);
}

void WholeFileWriter::Drop() {
    system_.reset();
}

}  // namespace varnhold
