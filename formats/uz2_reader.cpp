/*
 * Unpacks a .uz2 stream chunk by chunk. The loop reads each chunk's two sizes and its compressed
 * bytes on the calling thread, checks them, and hands a ChunkJob to OrderedJobs, built with
 * options.pool to run Unpack. Finished jobs are taken back oldest first, so the output is written
 * in file order, and each job is handed back with Recycle. Reading stops at a clean end of file or
 * at the first fault. A fault found while reading is reported only after every earlier chunk has
 * been delivered, so the earliest fault in the file is the one reported.
 */
#include "formats/uz2_reader.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "formats/internal/little_endian.h"
#include "formats/internal/ordered_jobs.h"
#include "formats/uz2_format.h"

namespace varnhold::formats {
namespace {

// One zlib decompressor, set up once and reset for each chunk.
class Inflater {
public:
    Inflater() = default;
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    // ready_ is set only once inflateInit has succeeded, so inflateEnd is never called on a stream
    // zlib did not set up.
    ~Inflater() {
        if (ready_)
            inflateEnd(&stream_);
    }

    // Inflates `compressed` into `out`, which has the stated size. Returns "" when the stream
    // is sound, ends at the chunk's end and fills `out` exactly; else what is wrong.
    std::string Decompress(const std::vector<uint8_t>& compressed, std::vector<uint8_t>& out) {
        // Initialising on the first chunk and resetting afterwards keeps zlib's state for the
        // later chunks this job inflates.
        if (!ready_) {
            if (inflateInit(&stream_) != Z_OK)
                throw std::bad_alloc();
            ready_ = true;
        } else {
            inflateReset(&stream_);
        }
        // zlib wants buffers even when they are empty.
        static uint8_t nothing = 0;
        // An empty chunk still gets a non-null pointer. Its count of 0 means zlib never reads or
        // writes through it, even though it is shared.
        stream_.next_in = compressed.empty() ? &nothing : const_cast<Bytef*>(compressed.data());
        stream_.avail_in = static_cast<uInt>(compressed.size());
        stream_.next_out = out.empty() ? &nothing : out.data();
        stream_.avail_out = static_cast<uInt>(out.size());
        // The whole chunk and its whole output are given in one Z_FINISH call, so any status but
        // Z_STREAM_END means the stream did not finish within these buffers.
        const int status = inflate(&stream_, Z_FINISH);
        if (status == Z_STREAM_END) {
            // For example, a 100-byte chunk whose stream ends after 96 bytes leaves 4 in avail_in.
            if (stream_.avail_in != 0)
                return "its zlib stream ends " + std::to_string(stream_.avail_in) +
                       " bytes before the chunk does";
            if (stream_.avail_out != 0)
                return "it gives " + std::to_string(stream_.total_out) + " bytes, not the " +
                       std::to_string(out.size()) + " stated";
            return "";
        }
        if (status == Z_MEM_ERROR)
            throw std::bad_alloc();
        if (status == Z_DATA_ERROR)
            return std::string("zlib finds it damaged (") +
                   (stream_.msg ? stream_.msg : "no detail") + ")";
        if (status == Z_NEED_DICT)
            return "its zlib stream asks for a preset dictionary";
        // Without a stream end, a full output means the stream still had more to write than the
        // stated size; otherwise its input ran out first.
        if (stream_.avail_out == 0)
            return "it gives more than the " + std::to_string(out.size()) + " bytes stated";
        return "its zlib stream is cut short";
    }

private:
    z_stream stream_{};
    bool ready_ = false;
};

// number (counted from 1) and offset (where its sizes start in the .uz2) serve only to name the
// chunk in a problem.
struct ChunkJob {
    std::vector<uint8_t> compressed;
    std::vector<uint8_t> original;
    std::string problem;
    uint64_t number = 0;
    uint64_t offset = 0;
    Inflater inflater;

    void Unpack() { problem = inflater.Decompress(compressed, original); }
};

std::string ChunkPlace(uint64_t number, uint64_t offset) {
    return "chunk " + std::to_string(number) + " (at byte " + std::to_string(offset) + ")";
}

}  // namespace

CodecResult UnpackUz2(ByteReader& packed, ByteWriter& original, const Uz2UnpackOptions& options) {
    OrderedJobs<ChunkJob> jobs(options.pool, [](ChunkJob& job) { job.Unpack(); });
    CodecResult result;
    const auto fail = [&result](CodecFault fault, std::string problem) {
        result.fault = fault;
        result.problem = std::move(problem);
        return result;
    };
    // Hands the oldest chunk on; false (with the fault set) when it is damaged or unwritten.
    const auto deliver = [&] {
        std::unique_ptr<ChunkJob> job = jobs.FinishOldest();
        if (!job->problem.empty()) {
            // fail records the fault in result, and every caller returns result once deliver gives
            // false.
            fail(CodecFault::Damaged, ChunkPlace(job->number, job->offset) + ": " + job->problem);
            return false;
        }
        if (!original.Write(job->original)) {
            fail(CodecFault::WriteFailed, "the unpacked file could not be written");
            return false;
        }
        result.bytesWritten += job->original.size();
        jobs.Recycle(std::move(job));
        return true;
    };
    // A fault found while reading comes after the chunks before it: an earlier damaged chunk
    // is the one to report.
    const auto failAfterPending = [&](CodecFault fault, std::string problem) {
        // For example, if chunk 3's zlib data is damaged and chunk 5's sizes are out of range,
        // chunk 3 is the fault reported.
        while (jobs.Pending()) {
            if (!deliver())
                return result;
        }
        return fail(fault, std::move(problem));
    };

    for (uint64_t number = 1;; ++number) {
        // Taken before the sizes are read, so a chunk's offset is where the chunk begins.
        const uint64_t offset = result.bytesRead;
        uint8_t sizes[kUz2ChunkHeaderSize];
        const std::optional<size_t> got = packed.Read(sizes);
        if (!got)
            return failAfterPending(CodecFault::ReadFailed, "the .uz2 file could not be read");
        result.bytesRead += *got;
        // No bytes at a chunk boundary is the normal end, and an empty file gives an empty
        // original.
        if (*got == 0)
            break;
        // Fewer than 8 bytes are taken as a tail after the last whole chunk, and the tail's start
        // is named in the problem.
        if (*got < kUz2ChunkHeaderSize) {
            return failAfterPending(CodecFault::Damaged,
                                    std::to_string(*got) +
                                        " bytes follow the last whole chunk (at byte " +
                                        std::to_string(offset) + "), too few for a chunk's sizes");
        }
        const int32_t compressedSize = GetInt32Le(sizes);
        const int32_t originalSize = GetInt32Le(sizes + 4);
        // Both sizes are checked before anything is resized, so a damaged or hostile header can
        // ask for no more than 33096 compressed and 32768 original bytes a chunk.
        if (compressedSize < 0 || size_t(compressedSize) > kUz2CompressedChunkLimit) {
            return failAfterPending(CodecFault::Damaged,
                                    ChunkPlace(number, offset) + ": compressed size " +
                                        std::to_string(compressedSize) + " is outside 0.." +
                                        std::to_string(kUz2CompressedChunkLimit));
        }
        if (originalSize < 0 || size_t(originalSize) > kUz2ChunkLimit) {
            return failAfterPending(CodecFault::Damaged,
                                    ChunkPlace(number, offset) + ": original size " +
                                        std::to_string(originalSize) + " is outside 0.." +
                                        std::to_string(kUz2ChunkLimit));
        }
        std::unique_ptr<ChunkJob> job = jobs.Take();
        job->compressed.resize(size_t(compressedSize));
        const std::optional<size_t> data = packed.Read(job->compressed);
        if (!data)
            return failAfterPending(CodecFault::ReadFailed, "the .uz2 file could not be read");
        result.bytesRead += *data;
        // A short read of the compressed bytes means the file ends inside this chunk.
        if (*data < job->compressed.size()) {
            return failAfterPending(
                CodecFault::Damaged,
                ChunkPlace(number, offset) + ": cut short, " + std::to_string(*data) + " of its " +
                    std::to_string(compressedSize) + " compressed bytes are there");
        }
        // The output is sized to the stated original size, so Decompress can demand that the
        // stream fill it exactly.
        job->original.resize(size_t(originalSize));
        job->number = number;
        job->offset = offset;
        jobs.Start(std::move(job));
        // Whenever OrderedJobs reports Full, the oldest jobs are delivered first, which bounds the
        // chunks held at once.
        while (jobs.Full()) {
            if (!deliver())
                return result;
        }
    }
    // After the last chunk, the jobs still pending are delivered in order, and the first damaged
    // one ends the run.
    while (jobs.Pending()) {
        if (!deliver())
            return result;
    }
    return result;
}

}  // namespace varnhold::formats
