/*
 * Encodes an original into .uz in two passes. The first pass runs it through the first run-length
 * stage and cuts that stream into blocks, which are sorted on the pool. In block order on the
 * calling thread, each block then goes through move-to-front and, for 5678, the second run-length
 * stage into the spill store, with every byte value counted. The counts give a Huffman code and
 * the exact file size before any byte of the .uz is written. The second pass reads the spill store
 * back through that code.
 */
#include "formats/uz_writer.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "formats/internal/bit_writer.h"
#include "formats/internal/bwt_block.h"
#include "formats/internal/huffman_code.h"
#include "formats/internal/little_endian.h"
#include "formats/internal/move_to_front.h"
#include "formats/internal/ordered_jobs.h"
#include "formats/internal/run_length.h"
#include "formats/internal/uz_name.h"
#include "formats/portable_file_name.h"

namespace varnhold::formats {
namespace {

constexpr size_t kPiece = 256 * 1024;
// The Huffman count is written as int32, so the stream it codes may be at most this long.
constexpr uint64_t kStreamLimit = std::numeric_limits<int32_t>::max();

struct SortJob {
    std::vector<uint8_t> block;
    std::vector<uint8_t> sorted;
    BlockSorter sorter;

    // The sorted output is cleared first, because a recycled job still holds the previous block's.
    void Sort() {
        sorted.clear();
        sorter.Sort(block, sorted);
    }
};

// The stages after sorting, in stream order on the calling thread: move-to-front, the second
// run-length stage for 5678, then the byte counts for the Huffman tree and the spill store.
class StreamTail {
public:
    StreamTail(bool secondRunLength, SpillStore& spill)
        : secondRunLength_(secondRunLength), spill_(spill) {}

    // False when the spill store fails.
    bool Add(std::vector<uint8_t>& sorted) {
        // Move-to-front codes the sorted block in place, and its list carries on from one block to
        // the next.
        moveToFront_.Encode(sorted);
        if (!secondRunLength_)
            return Keep(sorted);
        coded_.clear();
        runLength_.Encode(sorted, coded_);
        return Keep(coded_);
    }
    // The second run-length stage may still hold a run; Finish emits it once, after the last
    // block.
    bool Finish() {
        if (!secondRunLength_)
            return true;
        coded_.clear();
        runLength_.Finish(coded_);
        return Keep(coded_);
    }
    uint64_t total() const { return total_; }
    const std::array<uint64_t, 256>& counts() const { return counts_; }

private:
    bool Keep(const std::vector<uint8_t>& bytes) {
        for (const uint8_t byte : bytes)
            ++counts_[byte];
        total_ += bytes.size();
        return bytes.empty() || spill_.Write(bytes);
    }

    bool secondRunLength_;
    SpillStore& spill_;
    MoveToFrontEncoder moveToFront_;
    RunLengthEncoder runLength_;
    std::vector<uint8_t> coded_;
    std::array<uint64_t, 256> counts_{};
    uint64_t total_ = 0;
};

CodecResult Fail(CodecResult result, CodecFault fault, std::string problem) {
    result.fault = fault;
    result.problem = std::move(problem);
    return result;
}

}  // namespace

CodecResult EncodeUz(ByteReader& original, ByteWriter& uz, SpillStore& spill,
                     const UzEncodeOptions& options) {
    if (options.tag != kUzTagClassic && options.tag != kUzTagVariant)
        throw std::invalid_argument("a .uz tag is 1234 or 5678");
    CodecResult result;
    const std::optional<std::vector<uint8_t>> name = StoredNameBytes(options.name);
    if (!IsPortableFileName(options.name) || !name)
        return Fail(result, CodecFault::NotAFileName, "not a plain file name to store");
    std::vector<uint8_t> header(4);
    PutInt32Le(header.data(), options.tag);
    header.insert(header.end(), name->begin(), name->end());

    // First pass: the original through every stage but the last into the spill store.
    StreamTail tail(options.tag == kUzTagVariant, spill);
    OrderedJobs<SortJob> jobs(options.pool, [](SortJob& job) { job.Sort(); });
    const auto deliver = [&] {
        // Blocks must reach the tail in the order they were cut, since move-to-front and the
        // second run-length stage carry state across blocks.
        std::unique_ptr<SortJob> job = jobs.FinishOldest();
        const bool kept = tail.Add(job->sorted);
        jobs.Recycle(std::move(job));
        return kept;
    };
    const char* const kSpillFailed = "the temporary store could not be written";
    const char* const kTooLarge = "a stage's stream would pass the format's 2^31 - 1 bytes";
    std::unique_ptr<SortJob> filling = jobs.Take();
    filling->block.clear();
    // Hands the full block to the pool, takes a fresh job, and feeds finished blocks into the tail
    // while every slot is busy; it returns false only when the spill store fails.
    const auto startFilling = [&] {
        jobs.Start(std::move(filling));
        filling = jobs.Take();
        filling->block.clear();
        while (jobs.Full()) {
            if (!deliver())
                return false;
        }
        return true;
    };
    // Cuts the run-length stream into blocks, every one but the last of the limit's size.
    const auto addToBlocks = [&](std::span<const uint8_t> stream) {
        while (!stream.empty()) {
            // Only what fits is taken: if the block is 100 bytes short of the limit and 400 bytes
            // come, 100 complete and start it, and the other 300 begin the next block.
            const size_t taken = std::min(kBwtBlockLimit - filling->block.size(), stream.size());
            filling->block.insert(filling->block.end(), stream.begin(),
                                  stream.begin() + long(taken));
            stream = stream.subspan(taken);
            if (filling->block.size() == kBwtBlockLimit && !startFilling())
                return false;
        }
        return true;
    };

    RunLengthEncoder runLength;
    std::vector<uint8_t> piece(kPiece);
    std::vector<uint8_t> stream;
    for (bool more = true; more;) {
        const std::optional<size_t> got = original.Read(piece);
        if (!got)
            return Fail(result, CodecFault::ReadFailed, "the original could not be read");
        result.bytesRead += *got;
        // A short read is the end of the original; the first run-length stage then adds its last
        // bytes to the same stream.
        more = *got == piece.size();
        stream.clear();
        runLength.Encode({piece.data(), *got}, stream);
        if (!more)
            runLength.Finish(stream);
        if (!addToBlocks(stream))
            return Fail(result, CodecFault::WriteFailed, kSpillFailed);
        // Checked after each piece, so an oversized stream stops before the rest of the original
        // is read.
        if (tail.total() > kStreamLimit)
            return Fail(result, CodecFault::TooLarge, kTooLarge);
    }
    // The last block, shorter than the limit, is started only if it holds anything, so an empty
    // original gives no blocks.
    if (!filling->block.empty() && !startFilling())
        return Fail(result, CodecFault::WriteFailed, kSpillFailed);
    while (jobs.Pending()) {
        if (!deliver())
            return Fail(result, CodecFault::WriteFailed, kSpillFailed);
    }
    if (!tail.Finish())
        return Fail(result, CodecFault::WriteFailed, kSpillFailed);
    // Checked again, because Finish may have added the second run-length stage's last bytes.
    if (tail.total() > kStreamLimit)
        return Fail(result, CodecFault::TooLarge, kTooLarge);

    // The size is known before anything is written.
    const HuffmanCode code(tail.counts());
    // Tree and code bits are rounded up to whole bytes: 30 tree bits and 100 code bits give (130 +
    // 7) / 8 = 17 bytes.
    const uint64_t codedBytes = (code.TreeBits() + code.CodeBits(tail.counts()) + 7) / 8;
    const uint64_t size = header.size() + 4 + codedBytes;
    // The size is compared with the whole original as read; nothing has been written to `uz` when
    // this refuses.
    if (options.refuseLargerThanInput && size > result.bytesRead) {
        return Fail(result, CodecFault::LargerThanInput,
                    "the .uz would be " + std::to_string(size) + " bytes, larger than the " +
                        std::to_string(result.bytesRead) + " of the original");
    }

    // Second pass: the spilled stream read back through the Huffman codes.
    if (!spill.Rewind())
        return Fail(result, CodecFault::ReadFailed, "the temporary store could not be read");
    const char* const kUzFailed = "the .uz file could not be written";
    BitWriter bits;
    bits.bytes() = std::move(header);
    bits.bytes().resize(bits.bytes().size() + 4);
    // The Huffman count is the tail's total, written as int32 after the header; the limit checks
    // above keep it in range.
    PutInt32Le(bits.bytes().data() + bits.bytes().size() - 4, static_cast<int32_t>(tail.total()));
    code.WriteTree(bits);
    uint64_t coded = 0;
    for (bool more = true; more;) {
        const std::optional<size_t> got = spill.Read(piece);
        if (!got)
            return Fail(result, CodecFault::ReadFailed, "the temporary store could not be read");
        more = *got == piece.size();
        coded += *got;
        // A store that gives back more than was put in stops the loop; the count check below
        // reports that, as it does a short one.
        if (coded > tail.total())
            break;
        code.WriteCodes({piece.data(), *got}, bits);
        // The bit writer is finished only after the last piece, so the codes run on across pieces.
        if (!more)
            bits.Finish();
        // Whatever the bit writer has gathered is written and cleared each piece; on the first
        // piece that includes the header, the count and the tree.
        if (!uz.Write(bits.bytes()))
            return Fail(result, CodecFault::WriteFailed, kUzFailed);
        result.bytesWritten += bits.bytes().size();
        bits.bytes().clear();
    }
    if (coded != tail.total()) {
        return Fail(result, CodecFault::ReadFailed,
                    "the temporary store gave back " + std::to_string(coded) + " bytes of " +
                        std::to_string(tail.total()));
    }
    return result;
}

}  // namespace varnhold::formats
