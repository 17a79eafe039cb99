#pragma once

// Reads a .uz file (see uz_format.h) in two steps, so that the caller can check the stored
// name (IsPortableFileName, portable_file_name.h) and decide where the original goes before any of
// it is decoded: ReadUzHeader takes the tag and the stored name and nothing more from the
// reader; DecodeUzData goes on with the same reader.
//
// Every size, index and count is checked before it is used: the stored name (uz_name.h), the
// Huffman stage's count and tree, each sorted block's header and rows (bwt_block.h), the run
// lengths (run_length.h); the stream must end exactly where the last stage does, with no block
// cut short and nothing after the coded data. The blocks are unsorted on the pool's threads,
// two per thread at most under way; the other stages stream on the calling thread. Memory
// held is those blocks (about 2.5 MiB each) and buffers of 64 KiB, whatever the file's size.
//
// Faults: ReadFailed, WriteFailed, Damaged (`problem` says which stage found what). What was
// written before a fault is the original's start; the caller keeps a file only when the result
// is ok. A .uz can decode to far more than its own size (up to about 2^31 * 43 bytes): a caller
// that wants a bound has its ByteWriter refuse past it.

#include <cstdint>
#include <string>

#include "formats/byte_stream.h"
#include "formats/codec_result.h"
#include "platform/threads/worker_pool.h"

namespace varnhold::formats {

struct UzHeader {
    int32_t tag = 0;   // kUzTagClassic or kUzTagVariant
    std::string name;  // the stored name, UTF-8; may be anything, check it before use
    bool wideName = false;
};

struct UzHeaderReading {
    CodecResult result;  // fault None, ReadFailed or Damaged; bytesRead: the header's size
    UzHeader header;     // set when the result is ok
};

UzHeaderReading ReadUzHeader(ByteReader& uz);

struct UzDecodeOptions {
    WorkerPool* pool = nullptr;  // none: every block on the calling thread
};

// Decodes what follows the header: `uz` must be where ReadUzHeader left it, and `tag` the
// header's. The result's bytesRead counts from there.
CodecResult DecodeUzData(ByteReader& uz, int32_t tag, ByteWriter& original,
                         const UzDecodeOptions& options = {});

}  // namespace varnhold::formats
