// What the whole-or-absent writer and the scratch file do alike on every system: keeping the
// first failure, the writer's position and size, and reading back in full. Each system's part
// is in safe_write_posix.cpp and safe_write_win.cpp.
#include <cerrno>
#include <utility>

#include "platform/files/scratch_file.h"
#include "platform/files/whole_file_writer.h"

namespace varnhold {

bool WholeFileWriter::Fail(int error, std::string reason) {
    if (failure_.reason.empty())
        failure_ = CopyResult{CopyOutcome::Failed, error, std::move(reason)};
    return false;
}

bool WholeFileWriter::Write(const void* bytes, size_t size) {
    if (!ok() || !WriteHere(bytes, size))
        return false;
    position_ += size;
    if (position_ > size_)
        size_ = position_;
    return true;
}

bool WholeFileWriter::Seek(uint64_t offset) {
    if (!ok() || !SeekHere(offset))
        return false;
    position_ = offset;
    return true;
}

CopyResult WholeFileWriter::Place(bool replace) {
    if (!ok())
        return failure_;
    if (placed_) {
        Fail(EINVAL, "the file was placed already");
        return failure_;
    }
    placed_ = true;
    const CopyResult result = PlaceHere(replace);
    if (result.outcome == CopyOutcome::Failed)
        Fail(result.error, result.reason);
    // What did not take the name goes at once, not when the writer does.
    if (result.outcome != CopyOutcome::Copied)
        Drop();
    return result;
}

bool ScratchFile::Fail(std::string reason) {
    if (failure_.empty())
        failure_ = std::move(reason);
    return false;
}

bool ScratchFile::Write(const void* bytes, size_t size) {
    return ok() && WriteHere(bytes, size);
}

bool ScratchFile::Rewind() {
    return ok() && RewindHere();
}

std::optional<size_t> ScratchFile::Read(void* out, size_t size) {
    if (!ok())
        return std::nullopt;
    char* next = static_cast<char*>(out);
    size_t done = 0;
    while (done < size) {
        const long long got = ReadHere(next + done, size - done);
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

}  // namespace varnhold
