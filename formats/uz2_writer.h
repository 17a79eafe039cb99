#pragma once

// Packs a file into the .uz2 format (see uz2_format.h): chunks of kUz2ChunkLimit bytes of the
// original, each compressed with the system's zlib at `level`, compressed on the pool's
// threads and written in order. Memory held: two chunks' worth per pool thread, whatever the
// size of the file. Any input is accepted; there is no size limit.
//
// Faults: ReadFailed, WriteFailed. On a fault part of the output may have been written: the
// caller writes into a file that takes its name only when the result is ok.

#include <zlib.h>

#include "formats/byte_stream.h"
#include "formats/codec_result.h"
#include "platform/threads/worker_pool.h"

namespace varnhold::formats {

struct Uz2PackOptions {
    WorkerPool* pool = nullptr;         // none: every chunk on the calling thread
    int level = Z_DEFAULT_COMPRESSION;  // zlib's level, as compress() uses
};

CodecResult PackUz2(ByteReader& original, ByteWriter& packed, const Uz2PackOptions& options = {});

}  // namespace varnhold::formats
