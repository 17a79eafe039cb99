/*
 * Platform-independent half of ScratchFile: each public call checks ok() first, so after any
 * failure all later calls refuse.
 */
#include "platform/files/scratch_file.h"

namespace varnhold {

// Keeps only the first reason and always returns false.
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
    // ReadHere may return short counts, so this loops until size bytes arrive or the end (0) is
    // reached.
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
