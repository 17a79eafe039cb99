#include "cli/prepared_lines.h"

#include <cstring>

#include "platform/memory/huge_pages.h"

namespace varnhold {

namespace {

// Kept lines are written once this many bytes of them have gathered: few system calls, and
// the output still flows while a long listing is decided.
constexpr size_t kWriteSpan = size_t{1} << 20;

}  // namespace

PreparedLines::PreparedLines(std::FILE* out, size_t budget) : out_(out), budget_(budget) {}

PreparedLines::~PreparedLines() {
    Finish();
    if (text_ != nullptr)
        FreeLargeBlock(text_, budget_);
}

bool PreparedLines::Prepare(size_t place, std::string_view line) {
    if (line.size() > budget_ - used_)
        return false;
    if (text_ == nullptr)
        text_ = static_cast<char*>(AllocateLargeBlock(budget_));
    std::memcpy(text_ + used_, line.data(), line.size());
    used_ += line.size();
    lines_.push_back({place, used_});
    return true;
}

void PreparedLines::Flush() {
    if (cursor_ > from_)
        std::fwrite(text_ + from_, 1, cursor_ - from_, out_);
    from_ = cursor_;
}

void PreparedLines::Drop() {
    Flush();
    cursor_ = lines_[next_].end;
    from_ = cursor_;
    ++next_;
}

void PreparedLines::DropBefore(size_t place) {
    while (next_ < lines_.size() && lines_[next_].place < place)
        Drop();
}

void PreparedLines::WritePrepared(size_t place) {
    DropBefore(place);
    if (next_ == lines_.size() || lines_[next_].place != place)
        return;  // none prepared for it
    cursor_ = lines_[next_].end;
    ++next_;
    if (cursor_ - from_ >= kWriteSpan)
        Flush();
}

void PreparedLines::Write(size_t place, std::string_view line) {
    DropBefore(place);
    if (next_ < lines_.size() && lines_[next_].place == place)
        Drop();
    Flush();
    std::fwrite(line.data(), 1, line.size(), out_);
}

void PreparedLines::Finish() {
    Flush();
    // Whatever was not decided is not wanted.
    next_ = lines_.size();
    cursor_ = from_ = used_;
}

}  // namespace varnhold
