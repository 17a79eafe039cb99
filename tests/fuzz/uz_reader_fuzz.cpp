// Any bytes as a .uz file: reading must end with the original or a fault with a reason, never
// a crash, a sanitizer report or a read outside the bytes; an original read whole encodes and
// decodes back to itself.
#include <cstddef>
#include <cstdint>

#include "formats/byte_stream.h"
#include "formats/spill_store.h"
#include "formats/uz_reader.h"
#include "formats/uz_writer.h"
#include "platform/threads/worker_pool.h"

namespace {

using namespace varnhold::formats;
using varnhold::WorkerPool;

// Keeps up to a bound and refuses past it: a small .uz may stand for a very large original.
class BoundedWriter final : public ByteWriter {
public:
    bool Write(std::span<const uint8_t> bytes) override {
        if (bytes_.bytes().size() + bytes.size() > kBound) {
            refused_ = true;
            return false;
        }
        return bytes_.Write(bytes);
    }
    static constexpr size_t kBound = 64 << 20;
    MemoryByteWriter bytes_;
    bool refused_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every other input on a pool, so the ordered hand-over of blocks is fuzzed too.
    static WorkerPool pool(2);
    WorkerPool* use = size % 2 ? &pool : nullptr;
    MemoryByteReader reader({data, size});
    const UzHeaderReading header = ReadUzHeader(reader);
    if (header.result.ok() != header.result.problem.empty() ||
        header.result.fault == CodecFault::ReadFailed)
        __builtin_trap();
    if (!header.result.ok())
        return 0;
    BoundedWriter original;
    const CodecResult result = DecodeUzData(reader, header.header.tag, original, {.pool = use});
    if (result.ok() != result.problem.empty() || result.fault == CodecFault::ReadFailed ||
        (result.fault == CodecFault::WriteFailed && !original.refused_) ||
        result.bytesWritten != original.bytes_.bytes().size())
        __builtin_trap();
    if (!result.ok() || original.bytes_.bytes().size() > (1 << 20))
        return 0;

    MemoryByteReader again(original.bytes_.bytes());
    MemoryByteWriter uz;
    MemorySpillStore spill;
    const CodecResult encoded =
        EncodeUz(again, uz, spill,
                 {.name = "Fuzz.u", .tag = header.header.tag, .refuseLargerThanInput = false});
    MemoryByteReader uzReader(uz.bytes());
    MemoryByteWriter back;
    if (!encoded.ok() || !ReadUzHeader(uzReader).result.ok() ||
        !DecodeUzData(uzReader, header.header.tag, back).ok() ||
        back.bytes() != original.bytes_.bytes())
        __builtin_trap();
    return 0;
}
