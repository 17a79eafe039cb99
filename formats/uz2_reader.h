#pragma once

// Unpacks a .uz2 file (see uz2_format.h) chunk by chunk, checking each before its bytes are
// used: both sizes within their limits, the chunk whole in the file, its zlib stream sound,
// ending at the chunk's end and giving exactly the stated size; nothing may follow the last
// chunk. Chunks are inflated on the pool's threads and written in order; memory held is two
// chunks' worth per pool thread.
//
// Faults: ReadFailed, WriteFailed, Damaged (with the chunk's number and offset in `problem`).
// What was written before a fault is the original up to the damaged chunk; the caller keeps
// a file only when the result is ok.

#include "formats/byte_stream.h"
#include "formats/codec_result.h"
#include "platform/threads/worker_pool.h"

namespace varnhold::formats {

struct Uz2UnpackOptions {
    WorkerPool* pool = nullptr;  // none: every chunk on the calling thread
};

CodecResult UnpackUz2(ByteReader& packed, ByteWriter& original,
                      const Uz2UnpackOptions& options = {});

}  // namespace varnhold::formats
