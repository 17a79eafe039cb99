/*
 * Reads a .uz file: ReadUzHeader takes the tag and the stored name, then DecodeUzData undoes the
 * coding chain in stream order. Huffman-decoded pieces go, for the variant tag, through a second
 * run-length stage, and then into StagesAfterHuffman. That class undoes move-to-front, cuts the
 * stream into blocks, unsorts them on a worker pool, and runs each finished block through the
 * first run-length stage into the caller's writer. Faults are reported in stream order: blocks
 * already under way are delivered before a later fault is recorded.
 */
#include "sharing/uz_reader.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "sharing/bit_reader.h"
#include "sharing/bwt_block.h"
#include "sharing/huffman_decoder.h"
#include "sharing/little_endian.h"
#include "sharing/move_to_front.h"
#include "sharing/ordered_jobs.h"
#include "sharing/run_length.h"
#include "sharing/uz_format.h"
#include "sharing/uz_name.h"

namespace varnhold::sharing {

UzHeaderReading ReadUzHeader(ByteReader& uz) {
    UzHeaderReading reading;
    CodecResult& result = reading.result;
    uint8_t tag[4];
    // Read may give fewer bytes than asked for. Nullopt means the read failed, while a short count
    // means the file ended.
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
    // bytesRead adds the name's bytes even when the name is faulty, so it stays the count actually
    // consumed.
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

// Holds one block's work: the header and row bytes are filled while reading, then Unsort runs on
// the pool, writes block, and leaves problem empty on success.
struct UnsortJob {
    BlockHeader header;
    std::vector<uint8_t> rows;
    std::vector<uint8_t> block;
    std::string problem;
    BlockUnsorter unsorter;

    void Unsort() { problem = unsorter.Unsort(header, rows, block); }
};

// Counts what it hands on to the caller's writer.
class CountingWriter final : public ByteWriter {
public:
    explicit CountingWriter(ByteWriter& out) : out_(out) {}
    // written_ grows only for writes the caller's writer accepted, so after a failure it counts
    // what was really handed on.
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
// move-to-front, cutting the stream into sorted blocks, unsorting them (on the pool), the
// first run-length stage. Each returns false at the first fault, which `result` then holds.
class StagesAfterHuffman final : public ByteWriter {
public:
    StagesAfterHuffman(WorkerPool* pool, ByteWriter& original, CodecResult& result)
        : jobs_(pool, [](UnsortJob& job) { job.Unsort(); }), out_(original), result_(result) {
        // filling_ always holds the job that the next block is read into.
        filling_ = jobs_.Take();
    }

    // The second run-length stage hands its output on here.
    bool Write(std::span<const uint8_t> bytes) override {
        // The bytes are copied because move-to-front decodes in place and this writer receives
        // read-only bytes.
        scratch_.assign(bytes.begin(), bytes.end());
        return AddMoveToFront(scratch_);
    }

    // For the classic tag this is called directly with the Huffman stage's own mutable piece,
    // which skips the copy.
    bool AddMoveToFront(std::span<uint8_t> bytes) {
        moveToFront_.Decode(bytes);
        return AddSorted(bytes);
    }

    // At the end of the stream: no block may be left part-read, and every block must unsort.
    bool Finish() {
        if (!FinishPending())
            return false;
        // This is checked only after every pending block has been delivered, so their output comes
        // first.
        if (headerHeld_ > 0 || reading_)
            return Fail("the coded stream ends within a sorted block");
        return true;
    }
    // Hands on the blocks under way: a fault found later in the stream comes after theirs.
    bool FinishPending() {
        while (jobs_.Pending()) {
            if (!Deliver())
                return false;
        }
        return true;
    }
    // The first run-length stage's last bytes, once nothing else can fail before them.
    bool FinishOriginal() {
        // A run-length fault carries a problem; an empty problem means the caller's writer refused
        // the bytes.
        if (!runLength_.Finish(out_))
            return runLength_.problem().empty() ? WriteFailed() : Fail(runLength_.problem());
        result_.bytesWritten = out_.written();
        return true;
    }

private:
    bool AddSorted(std::span<const uint8_t> bytes) {
        while (!bytes.empty()) {
            if (!reading_) {
                // A block header may arrive split over several writes, so header_ gathers it
                // across calls until all kBwtHeaderSize bytes are there.
                const size_t taken = std::min(kBwtHeaderSize - headerHeld_, bytes.size());
                std::copy_n(bytes.begin(), taken, header_ + headerHeld_);
                headerHeld_ += taken;
                bytes = bytes.subspan(taken);
                if (headerHeld_ < kBwtHeaderSize)
                    break;
                headerHeld_ = 0;
                filling_->header = ReadBlockHeader(header_);
                const std::string problem = CheckBlockHeader(filling_->header);
                // Blocks already started lie earlier in the stream, so they are delivered before
                // this fault is recorded. If one of them fails, its fault stands instead.
                if (!problem.empty())
                    return FinishPending() && Fail(problem);
                filling_->rows.clear();
                reading_ = true;
                continue;
            }
            // A block has its header's length plus one row bytes; for example, a length of 9 gives
            // 10.
            const size_t rows = size_t(filling_->header.length) + 1;
            const size_t taken = std::min(rows - filling_->rows.size(), bytes.size());
            filling_->rows.insert(filling_->rows.end(), bytes.begin(), bytes.begin() + long(taken));
            bytes = bytes.subspan(taken);
            if (filling_->rows.size() < rows)
                break;
            reading_ = false;
            // The full job goes to the pool and the job from Take replaces it. That job's rows may
            // still hold an earlier block's bytes, hence the clear.
            jobs_.Start(std::move(filling_));
            filling_ = jobs_.Take();
            filling_->rows.clear();
            // While jobs_ reports Full, the oldest block is delivered before reading goes on.
            while (jobs_.Full()) {
                if (!Deliver())
                    return false;
            }
        }
        return true;
    }

    bool Deliver() {
        std::unique_ptr<UnsortJob> job = jobs_.FinishOldest();
        // A block that failed to unsort ends the decoding before any of its bytes are written.
        if (!job->problem.empty())
            return Fail(job->problem);
        // In pieces, so the run-length stage's buffer stays small whatever a block gives.
        for (size_t at = 0; at < job->block.size(); at += kPiece) {
            const size_t count = std::min(kPiece, job->block.size() - at);
            if (!runLength_.Decode({job->block.data() + at, count}, out_)) {
                return runLength_.problem().empty() ? WriteFailed() : Fail(runLength_.problem());
            }
        }
        // A block's bytes are out before the next block can fail.
        if (!runLength_.Flush(out_))
            return WriteFailed();
        // bytesWritten is refreshed after every block, so a later fault reports the bytes of the
        // whole blocks written so far.
        result_.bytesWritten = out_.written();
        jobs_.Recycle(std::move(job));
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

    OrderedJobs<UnsortJob> jobs_;
    std::unique_ptr<UnsortJob> filling_;
    uint8_t header_[kBwtHeaderSize] = {};
    size_t headerHeld_ = 0;
    bool reading_ = false;
    MoveToFrontDecoder moveToFront_;
    RunLengthDecoder runLength_;
    std::vector<uint8_t> scratch_;
    // Wraps the caller's writer; every byte count in result_ is taken from it.
    CountingWriter out_;
    CodecResult& result_;
};

}  // namespace

CodecResult DecodeUzData(ByteReader& uz, int32_t tag, ByteWriter& original,
                         const UzDecodeOptions& options) {
    CodecResult result;
    // fail records the fault and returns a copy of result, so each early return carries it.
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
    // count is the number of bytes the Huffman stage yields in all.
    const int32_t count = GetInt32Le(countBytes);
    if (count < 0)
        return fail(CodecFault::Damaged,
                    "the Huffman stage's count " + std::to_string(count) + " is negative");

    BitReader bits(uz);
    const auto bitsFault = [&](std::string problem) {
        // From here, bytesRead counts the 4 count bytes plus what the bit reader took. A read
        // failure beneath the bit reader outranks the problem it caused.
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
    // still under way, which are earlier in the stream.
    const auto failAfterPending = [&](CodecFault fault, std::string problem) {
        // If a pending block fails, or an earlier stage already recorded a fault, that fault is
        // kept instead of this one.
        if (!stages.FinishPending() || !result.ok())
            return result;
        if (bits.failed())
            return fail(CodecFault::ReadFailed, "the .uz file could not be read");
        return fail(fault, std::move(problem));
    };
    RunLengthDecoder runLength;
    std::vector<uint8_t> piece(kPiece);
    // Huffman output is taken in pieces of at most 64 KiB. For example, a count of 150000 gives
    // pieces of 65536, 65536 and 18928.
    for (size_t left = size_t(count); left > 0;) {
        const std::span<uint8_t> bytes(piece.data(), std::min(kPiece, left));
        left -= bytes.size();
        if (std::string problem = huffman.Decode(bits, bytes); !problem.empty()) {
            result.bytesRead = 4 + bits.bytesRead();
            return failAfterPending(CodecFault::Damaged, std::move(problem));
        }
        // The variant hands its pieces to the second run-length stage, whose output reaches stages
        // through Write; the classic tag feeds stages directly.
        const bool added = variant ? runLength.Decode(bytes, stages) : stages.AddMoveToFront(bytes);
        if (!added)
            return result.ok() ? failAfterPending(CodecFault::Damaged, runLength.problem())
                               : result;
    }
    // The second stage's held bytes reach stages only at Finish, so this must come before
    // stages.Finish.
    if (variant && !runLength.Finish(stages))
        return result.ok() ? failAfterPending(CodecFault::Damaged, runLength.problem()) : result;
    if (!stages.Finish())
        return result;
    // Any byte left after the coded data is damage, and nullopt means counting those bytes could
    // not read.
    const std::optional<uint64_t> left = bits.CountBytesLeft();
    result.bytesRead = 4 + bits.bytesRead();
    if (!left)
        return fail(CodecFault::ReadFailed, "the .uz file could not be read");
    if (*left > 0)
        return fail(CodecFault::Damaged,
                    "the file goes on " + std::to_string(*left) + " bytes past the coded data");
    // This comes last, once nothing else can fail before it; any fault it meets is left in result.
    stages.FinishOriginal();
    return result;
}

}  // namespace varnhold::sharing
