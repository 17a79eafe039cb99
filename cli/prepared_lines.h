#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>
#include <vector>

namespace varnhold {

// Lines made before it is known whether each is wanted, written out in order once that is
// known: `list` makes its lines while the cache folder is still being read, and writes those
// whose stored file turns out to be there. Each line belongs to a place (an entry's place in the
// index); places are prepared and then decided in increasing order. Kept lines go out in large
// writes.
class PreparedLines {
public:
    // Holds at most `budget` bytes of prepared lines, taken from memory only as they come.
    PreparedLines(std::FILE* out, size_t budget);
    ~PreparedLines();
    PreparedLines(const PreparedLines&) = delete;
    PreparedLines& operator=(const PreparedLines&) = delete;

    // Keeps `line` for `place`; false, keeping nothing, once the budget would be passed.
    bool Prepare(size_t place, std::string_view line);
    // Writes the line prepared for `place`, dropping those of earlier places not written.
    void WritePrepared(size_t place);
    // Writes `line` for `place` instead of any line prepared for it, dropping those of earlier
    // places not written.
    void Write(size_t place, std::string_view line);
    // Writes what is decided and not yet written; lines never decided are dropped. Also done by
    // the destructor.
    void Finish();

private:
    struct Line {
        size_t place;
        size_t end;  // where the line ends in the text
    };
    void DropBefore(size_t place);
    void Drop();  // the next undecided line
    void Flush();

    std::FILE* out_;
    size_t budget_;
    char* text_ = nullptr;  // `budget_` bytes once the first line comes
    size_t used_ = 0;
    std::vector<Line> lines_;
    size_t next_ = 0;    // the first line not yet decided
    size_t cursor_ = 0;  // where it starts in the text
    size_t from_ = 0;    // the start of the kept lines not yet written
};

}  // namespace varnhold
