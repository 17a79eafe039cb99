/*
 * Packs an original into .uz2 chunks: each read of up to kUz2ChunkLimit bytes becomes one job,
 * compressed on the pool by the job's own Deflater and written in read order. A chunk on disk is
 * kUz2ChunkHeaderSize bytes of header, holding the compressed and original sizes as little-endian
 * int32 at offsets 0 and 4, followed by its zlib stream. Jobs are recycled with their buffers and
 * compressor, so one Deflater serves many chunks.
 */
#include "formats/uz2_writer.h"

#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "formats/internal/little_endian.h"
#include "formats/internal/ordered_jobs.h"
#include "formats/uz2_format.h"

namespace varnhold::formats {
namespace {

// One zlib compressor, set up once and reset for each chunk: a job packs many chunks.
class Deflater {
public:
    Deflater() = default;
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    ~Deflater() {
        if (ready_)
            deflateEnd(&stream_);
    }

    // Appends the zlib stream of `input` to `out`.
    void Compress(const std::vector<uint8_t>& input, int level, std::vector<uint8_t>& out) {
        // The level of the first call stays for the compressor's life, since deflateReset keeps
        // it; PackUz2 passes the same level every time.
        if (!ready_) {
            if (deflateInit(&stream_, level) != Z_OK)
                throw std::bad_alloc();
            ready_ = true;
        } else {
            deflateReset(&stream_);
        }
        const size_t start = out.size();
        out.resize(start + deflateBound(&stream_, static_cast<uLong>(input.size())));
        stream_.next_in = const_cast<Bytef*>(input.data());
        stream_.avail_in = static_cast<uInt>(input.size());
        stream_.next_out = out.data() + start;
        stream_.avail_out = static_cast<uInt>(out.size() - start);
        // deflateBound leaves room for the whole stream, so one call finishes it.
        if (deflate(&stream_, Z_FINISH) != Z_STREAM_END)
            throw std::logic_error("zlib did not finish a chunk within its bound");
        // total_out restarts at zero on each reset, so it is this chunk's stream length alone, and
        // the buffer shrinks from its bound to that.
        out.resize(start + stream_.total_out);
    }

private:
    z_stream stream_{};
    bool ready_ = false;
};

struct ChunkJob {
    std::vector<uint8_t> original;
    std::vector<uint8_t> packed;  // the chunk's sizes and its zlib stream
    Deflater deflater;

    void Pack(int level) {
        packed.resize(kUz2ChunkHeaderSize);
        deflater.Compress(original, level, packed);
        const size_t compressed = packed.size() - kUz2ChunkHeaderSize;
        if (compressed > kUz2CompressedChunkLimit)
            throw std::logic_error("zlib passed the .uz2 chunk limit");
        // The sizes go into the header room reserved before compressing: compressed size at offset
        // 0, original size at offset 4.
        PutInt32Le(packed.data(), static_cast<int32_t>(compressed));
        PutInt32Le(packed.data() + 4, static_cast<int32_t>(original.size()));
    }
};

}  // namespace

CodecResult PackUz2(ByteReader& original, ByteWriter& packed, const Uz2PackOptions& options) {
    // Accepts -1 (zlib's default) through 9; any other level is the caller's error and is thrown
    // rather than reported.
    if (options.level < Z_DEFAULT_COMPRESSION || options.level > Z_BEST_COMPRESSION)
        throw std::invalid_argument("zlib level out of range");
    const int level = options.level;
    OrderedJobs<ChunkJob> jobs(options.pool, [level](ChunkJob& job) { job.Pack(level); });
    CodecResult result;
    const auto fail = [&result](CodecFault fault, const char* problem) {
        result.fault = fault;
        result.problem = problem;
        return result;
    };
    const auto deliver = [&] {
        // The oldest started chunk goes out first, so the file keeps the order in which chunks
        // were read, whichever thread finishes first.
        std::unique_ptr<ChunkJob> job = jobs.FinishOldest();
        if (!packed.Write(job->packed))
            return false;
        result.bytesWritten += job->packed.size();
        jobs.Recycle(std::move(job));
        return true;
    };

    for (;;) {
        std::unique_ptr<ChunkJob> job = jobs.Take();
        job->original.resize(kUz2ChunkLimit);
        const std::optional<size_t> got = original.Read(job->original);
        if (!got)
            return fail(CodecFault::ReadFailed, "the original could not be read");
        // A read of nothing ends the loop without a chunk: an empty original gives an empty file,
        // and an original of exactly two chunks' size ends on the third read.
        if (*got == 0)
            break;
        job->original.resize(*got);
        result.bytesRead += *got;
        jobs.Start(std::move(job));
        // While every job slot is busy, writing the oldest chunk frees one before the next read.
        while (jobs.Full()) {
            if (!deliver())
                return fail(CodecFault::WriteFailed, "the .uz2 file could not be written");
        }
        // A short read is the end of the original.
        if (*got < kUz2ChunkLimit)
            break;
    }
    // Chunks still in flight after the last read are written here, in order.
    while (jobs.Pending()) {
        if (!deliver())
            return fail(CodecFault::WriteFailed, "the .uz2 file could not be written");
    }
    return result;
}

}  // namespace varnhold::formats
