#pragma once

// Writes a .uz file (see uz_format.h): the tag, the stored name, then the original through the
// chain of stages. The blocks are sorted on the pool's threads, two per thread at most under
// way; the other stages stream on the calling thread. Memory held is those blocks (about 2
// MiB each) and buffers of 256 KiB, whatever the size of the file: the coded stream goes to
// `spill` (see spill_store.h) between the two passes the single Huffman tree needs, and is
// read back once.
//
// Nothing is written to `uz` until the exact size of the .uz is known. When it would be larger
// than the original, and `refuseLargerThanInput` is set, the result is LargerThanInput and
// nothing is written: game clients before the maintained patch crash on such a file.
//
// Faults: NotAFileName (the name is not a portable file name, see portable_file_name.h, or
// longer than kUzNameLimit), TooLarge (a stage's stream would pass 2^31 - 1 bytes),
// LargerThanInput, ReadFailed, WriteFailed (of `uz` or of `spill`; `problem` says which). On
// WriteFailed part of the .uz may have been written: the caller keeps the file only when the
// result is ok.

#include <cstdint>
#include <string>

#include "formats/byte_stream.h"
#include "formats/codec_result.h"
#include "formats/spill_store.h"
#include "formats/uz_format.h"
#include "platform/threads/worker_pool.h"

namespace varnhold::formats {

struct UzEncodeOptions {
    std::string name;             // the original's name, UTF-8, stored in the .uz
    int32_t tag = kUzTagClassic;  // kUzTagClassic, or kUzTagVariant
    WorkerPool* pool = nullptr;   // none: every block on the calling thread
    bool refuseLargerThanInput = true;
};

// The result's bytesRead is the original's size; bytesWritten the .uz's.
CodecResult EncodeUz(ByteReader& original, ByteWriter& uz, SpillStore& spill,
                     const UzEncodeOptions& options);

}  // namespace varnhold::formats
