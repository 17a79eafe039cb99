// Any bytes as a .uz2 file: unpacking must end with the original or a fault with a reason,
// never a crash, a sanitizer report or a read outside the bytes; an original unpacked whole
// packs and unpacks back to itself.
#include <cstddef>
#include <cstdint>

#include "formats/byte_stream.h"
#include "formats/uz2_reader.h"
#include "formats/uz2_writer.h"
#include "platform/threads/worker_pool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace varnhold::formats;
    using varnhold::WorkerPool;
    // Every other input on a pool, so the ordered hand-over of chunks is fuzzed too.
    static WorkerPool pool(2);
    WorkerPool* use = size % 2 ? &pool : nullptr;
    MemoryByteReader reader({data, size});
    MemoryByteWriter original;
    const CodecResult result = UnpackUz2(reader, original, {.pool = use});
    if (result.ok() != result.problem.empty() || result.fault == CodecFault::ReadFailed ||
        result.fault == CodecFault::WriteFailed || result.bytesWritten != original.bytes().size())
        __builtin_trap();
    if (!result.ok())
        return 0;

    MemoryByteReader again(original.bytes());
    MemoryByteWriter packed;
    MemoryByteWriter back;
    if (!PackUz2(again, packed, {.pool = use}).ok())
        __builtin_trap();
    MemoryByteReader packedReader(packed.bytes());
    if (!UnpackUz2(packedReader, back).ok() || back.bytes() != original.bytes())
        __builtin_trap();
    return 0;
}
