#include "formats/internal/work_buffer.h"

#include <cstdlib>
#include <new>

namespace varnhold::formats {

// Huge pages need a privilege players lack: ordinary memory.
void* NewLargeWorkBlock(size_t bytes) {
    void* block = std::malloc(bytes);
    if (!block)
        throw std::bad_alloc();
    return block;
}

}  // namespace varnhold::formats
