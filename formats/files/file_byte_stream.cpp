#include "formats/files/file_byte_stream.h"

namespace varnhold::formats {

std::optional<size_t> FileByteReader::Changed() {
    changed_ = true;
    failure_ = "the file changed while it was read";
    return std::nullopt;
}

std::optional<size_t> FileByteReader::Read(std::span<uint8_t> out) {
    const uint64_t left = file_.Size() - offset_;
    const size_t wanted = left < out.size() ? static_cast<size_t>(left) : out.size();
    if (wanted > 0) {
        const long long got = file_.ReadAt(offset_, reinterpret_cast<char*>(out.data()), wanted);
        if (got < 0) {
            failure_ = "the file cannot be read";
            return std::nullopt;
        }
        // Cut short since it was opened: another program is changing it.
        if (static_cast<size_t>(got) < wanted)
            return Changed();
        offset_ += wanted;
    }
    // The read that hands out the last bytes (fewer than asked, or none) ends the stream: the
    // file must still be the one opened, as the plain copy checks after its last byte.
    if (wanted < out.size() && !endChecked_) {
        if (!file_.Unchanged())
            return Changed();
        endChecked_ = true;
    }
    return wanted;
}

bool WholeFileByteWriter::Write(std::span<const uint8_t> bytes) {
    if (bytes.size() > limit_ - written_) {
        overLimit_ = true;
        return false;
    }
    written_ += bytes.size();
    return file_.Write(bytes.data(), bytes.size());
}

bool ScratchSpillStore::Write(std::span<const uint8_t> bytes) {
    return file_.Write(bytes.data(), bytes.size());
}

bool ScratchSpillStore::Rewind() {
    return file_.Rewind();
}

std::optional<size_t> ScratchSpillStore::Read(std::span<uint8_t> out) {
    return file_.Read(out.data(), out.size());
}

}  // namespace varnhold::formats
