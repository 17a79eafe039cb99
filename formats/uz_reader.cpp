#include "formats/uz_reader.h"

#include <algorithm>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

#include "formats/internal/bit_reader.h"
#include "formats/internal/bwt_block.h"
#include "formats/internal/handed_on_jobs.h"
#include "formats/internal/huffman_decoder.h"
#include "formats/internal/little_endian.h"
#include "formats/internal/move_to_front.h"
#include "formats/internal/run_length.h"
#include "formats/internal/uz_name.h"
#include "formats/internal/work_buffer.h"
#include "formats/uz_format.h"

namespace varnhold::formats {

UzHeaderReading ReadUzHeader(ByteReader& uz) {
    UzHeaderReading reading;
    CodecResult& result = reading.result;
    uint8_t tag[4];
    const std::optional<size_t> got = uz.Read(tag);
    if (!got) {
        result.fault = CodecFault::ReadFailed;
        result.problem = "the .uz file could not be read";
        return reading;
    }
    result.bytesRead = *got;
    if (*got < sizeof tag) {
        result.fault = CodecFault::Damaged;
        result.problem = "the file ends within the .uz tag";
        return reading;
    }
    reading.header.tag = GetInt32Le(tag);
    if (reading.header.tag != kUzTagClassic && reading.header.tag != kUzTagVariant) {
        result.fault = CodecFault::Damaged;
        result.problem = "not a .uz file: its tag is " + std::to_string(reading.header.tag) +
                         ", not 1234 or 5678";
        return reading;
    }
    StoredNameReading name = ReadStoredName(uz);
    result.bytesRead += name.bytesRead;
    if (name.fault != CodecFault::None) {
        result.fault = name.fault;
        result.problem = std::move(name.problem);
        return reading;
    }
    reading.header.name = std::move(name.name);
    reading.header.wideName = name.wide;
    return reading;
}

namespace {

constexpr size_t kPiece = 64 * 1024;

// A block's rows, then its bytes, take up to this much.
constexpr size_t kRowsLimit = kBwtBlockLimit + 1;

struct UnsortJob {
    BlockHeader header;
    std::span<uint8_t> slot;  // kRowsLimit bytes of its own for the stored rows, then the bytes
    std::string problem;

    std::span<uint8_t> rows() const { return slot.first(size_t(header.length) + 1); }
    std::span<const uint8_t> bytes() const { return slot.first(size_t(header.length)); }
    void Unsort() { problem = UnsortBlock(header, rows()); }
};

// Counts what it hands on to the caller's writer.
class CountingWriter final : public ByteWriter {
public:
    explicit CountingWriter(ByteWriter& out) : out_(out) {}
    bool Write(std::span<const uint8_t> bytes) override {
        if (!out_.Write(bytes))
            return false;
        written_ += bytes.size();
        return true;
    }
    uint64_t written() const { return written_; }

private:
    ByteWriter& out_;
    uint64_t written_ = 0;
};

// The stages after Huffman decoding, in stream order: the second run-length stage for 5678,
// move-to-front, cutting the stream into sorted blocks (on the calling thread); unsorting them
// and then, block by block in order, the first run-length stage and writing (on the pool).
// Each returns false at the first fault, which `result` then holds once FinishPending has
// returned.
class StagesAfterHuffman final : public ByteWriter {
public:
    StagesAfterHuffman(WorkerPool* pool, ByteWriter& original, CodecResult& result)
        : out_(original),
          result_(result),
          jobs_(
              pool, [](UnsortJob& job) { job.Unsort(); },
              [this](UnsortJob& job) { return Deliver(job); }) {
        // The rows of every job in one piece of working memory, a few blocks' worth: Linux
        // backs it with one huge page where it can, where a vector for each job would fault
        // in its pages one at a time.
        slots_.Resize(jobs_.most() * kRowsLimit);
        filling_ = TakeJob();
    }

    // Where the next move-to-front coded bytes go, at most `most` of them: the rest of a
    // block's header, or of its rows, so that the Huffman stage writes them in place.
    std::span<uint8_t> Space(size_t most) {
        if (!reading_)
            return {header_ + headerHeld_, std::min(kBwtHeaderSize - headerHeld_, most)};
        const std::span<uint8_t> rows = filling_->rows();
        return rows.subspan(filled_, std::min(rows.size() - filled_, most));
    }

    // Takes the bytes just put at the start of Space, still move-to-front coded.
    bool Commit(std::span<uint8_t> bytes) {
        moveToFront_.Decode(bytes);
        if (!reading_) {
            headerHeld_ += bytes.size();
            if (headerHeld_ < kBwtHeaderSize)
                return true;
            headerHeld_ = 0;
            filling_->header = ReadBlockHeader(header_);
            const std::string problem = CheckBlockHeader(filling_->header);
            if (!problem.empty())
                return FinishPending() && Fail(problem);
            filled_ = 0;
            reading_ = true;
            return true;
        }
        filled_ += bytes.size();
        if (filled_ < filling_->rows().size())
            return true;
        reading_ = false;
        if (!jobs_.Start(std::move(filling_)))
            return false;
        filling_ = TakeJob();
        return true;
    }

    // The second run-length stage of 5678 hands its output on here.
    bool Write(std::span<const uint8_t> bytes) override {
        while (!bytes.empty()) {
            const std::span<uint8_t> space = Space(bytes.size());
            std::copy_n(bytes.begin(), space.size(), space.begin());
            bytes = bytes.subspan(space.size());
            if (!Commit(space))
                return false;
        }
        return true;
    }

    // At the end of the stream: no block may be left part-read, and every block must unsort.
    bool Finish() {
        if (!FinishPending())
            return false;
        if (headerHeld_ > 0 || reading_)
            return Fail("the coded stream ends within a sorted block");
        return true;
    }
    // Hands on the blocks under way: a fault found later in the stream comes after theirs.
    bool FinishPending() { return jobs_.FinishAll(); }
    // The first run-length stage's last bytes, once nothing else can fail before them.
    bool FinishOriginal() {
        if (!runLength_.Finish(out_))
            return runLength_.problem().empty() ? WriteFailed() : Fail(runLength_.problem());
        result_.bytesWritten = out_.written();
        return true;
    }

private:
    // A job to fill, with its share of the rows' memory.
    std::unique_ptr<UnsortJob> TakeJob() {
        std::unique_ptr<UnsortJob> job = jobs_.Take();
        if (job->slot.empty()) {
            if (slotsGiven_ == jobs_.most())
                throw std::logic_error("more unsorting jobs than their memory was set aside for");
            job->slot = {slots_.data() + slotsGiven_ * kRowsLimit, kRowsLimit};
            ++slotsGiven_;
        }
        return job;
    }

    // Runs on whichever thread hands the block on, one block at a time in stream order.
    bool Deliver(UnsortJob& job) {
        if (!job.problem.empty())
            return Fail(job.problem);
        // In pieces, so the run-length stage's buffer stays small whatever a block gives.
        const std::span<const uint8_t> bytes = job.bytes();
        for (size_t at = 0; at < bytes.size(); at += kPiece) {
            if (!runLength_.Decode(bytes.subspan(at, std::min(kPiece, bytes.size() - at)), out_)) {
                return runLength_.problem().empty() ? WriteFailed() : Fail(runLength_.problem());
            }
        }
        // A block's bytes are out before the next block can fail.
        if (!runLength_.Flush(out_))
            return WriteFailed();
        result_.bytesWritten = out_.written();
        return true;
    }

    bool Fail(const std::string& problem) {
        result_.fault = CodecFault::Damaged;
        result_.problem = problem;
        result_.bytesWritten = out_.written();
        return false;
    }
    bool WriteFailed() {
        result_.fault = CodecFault::WriteFailed;
        result_.problem = "the original could not be written";
        result_.bytesWritten = out_.written();
        return false;
    }

    WorkBuffer<uint8_t> slots_;
    size_t slotsGiven_ = 0;
    std::unique_ptr<UnsortJob> filling_;
    uint8_t header_[kBwtHeaderSize] = {};
    size_t headerHeld_ = 0;
    bool reading_ = false;
    size_t filled_ = 0;  // rows of the filling block read
    MoveToFrontDecoder moveToFront_;
    // Used by the thread handing blocks on, and by the calling thread once FinishPending
    // has returned.
    RunLengthDecoder runLength_;
    CountingWriter out_;
    CodecResult& result_;
    // Last: its destructor waits for the pool's jobs, which use the members above.
    HandedOnJobs<UnsortJob> jobs_;
};

}  // namespace

CodecResult DecodeUzData(ByteReader& uz, int32_t tag, ByteWriter& original,
                         const UzDecodeOptions& options) {
    CodecResult result;
    const auto fail = [&result](CodecFault fault, std::string problem) {
        result.fault = fault;
        result.problem = std::move(problem);
        return result;
    };
    const bool variant = tag == kUzTagVariant;
    if (!variant && tag != kUzTagClassic)
        return fail(CodecFault::Damaged, "not a .uz tag: " + std::to_string(tag));

    uint8_t countBytes[4];
    const std::optional<size_t> got = uz.Read(countBytes);
    if (!got)
        return fail(CodecFault::ReadFailed, "the .uz file could not be read");
    result.bytesRead = *got;
    if (*got < sizeof countBytes)
        return fail(CodecFault::Damaged, "the file ends within the Huffman stage's count");
    const int32_t count = GetInt32Le(countBytes);
    if (count < 0)
        return fail(CodecFault::Damaged,
                    "the Huffman stage's count " + std::to_string(count) + " is negative");

    BitReader bits(uz);
    const auto bitsFault = [&](std::string problem) {
        result.bytesRead = 4 + bits.bytesRead();
        if (bits.failed())
            return fail(CodecFault::ReadFailed, "the .uz file could not be read");
        return fail(CodecFault::Damaged, std::move(problem));
    };
    HuffmanDecoder huffman;
    if (std::string problem = huffman.ReadTree(bits); !problem.empty())
        return bitsFault(std::move(problem));

    StagesAfterHuffman stages(options.pool, original, result);
    // A fault of an earlier stage of the chain found here comes after those of the blocks
    // still under way, which are earlier in the stream; `result` is read only once they are
    // all handed on, as the pool may still be writing it.
    const auto failAfterPending = [&](CodecFault fault, std::string problem) {
        if (!stages.FinishPending() || !result.ok())
            return result;
        if (bits.failed())
            return fail(CodecFault::ReadFailed, "the .uz file could not be read");
        return fail(fault, std::move(problem));
    };
    RunLengthDecoder runLength;
    std::vector<uint8_t> piece(variant ? kPiece : 0);
    for (size_t left = size_t(count); left > 0;) {
        // Without the second run-length stage the codes are decoded where they belong.
        const std::span<uint8_t> bytes =
            variant ? std::span<uint8_t>(piece).first(std::min(kPiece, left))
                    : stages.Space(std::min(kPiece, left));
        left -= bytes.size();
        if (std::string problem = huffman.Decode(bits, bytes); !problem.empty()) {
            result.bytesRead = 4 + bits.bytesRead();
            return failAfterPending(CodecFault::Damaged, std::move(problem));
        }
        const bool added = variant ? runLength.Decode(bytes, stages) : stages.Commit(bytes);
        if (!added)
            return failAfterPending(CodecFault::Damaged, runLength.problem());
    }
    if (variant && !runLength.Finish(stages))
        return failAfterPending(CodecFault::Damaged, runLength.problem());
    if (!stages.Finish())
        return result;
    const std::optional<uint64_t> left = bits.CountBytesLeft();
    result.bytesRead = 4 + bits.bytesRead();
    if (!left)
        return fail(CodecFault::ReadFailed, "the .uz file could not be read");
    if (*left > 0)
        return fail(CodecFault::Damaged,
                    "the file goes on " + std::to_string(*left) + " bytes past the coded data");
    stages.FinishOriginal();
    return result;
}

}  // namespace varnhold::formats
