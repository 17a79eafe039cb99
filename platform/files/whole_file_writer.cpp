/*
 * Keeps the writer's shared state. Write and Seek reach the platform parts only while no failure
 * is recorded, then move the position and raise the size to the furthest byte written. Place runs
 * once and drops the unseen file unless it took the name.
 */
#include "platform/files/whole_file_writer.h"

#include <cerrno>

namespace varnhold {

bool WholeFileWriter::Fail(int error, std::string reason) {
    // Only the first failure is recorded, and later ones keep its reason.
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

}  // namespace varnhold
