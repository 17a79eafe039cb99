#include "bench/heap_regime.h"

#include <malloc.h>

#include <climits>

namespace varnhold::bench {

namespace {

constexpr int kStartUpThreshold = 128 * 1024;   // glibc's M_MMAP_THRESHOLD and M_TRIM_THRESHOLD
constexpr int kLargestMapThreshold = 32 << 20;  // the most glibc accepts on 64-bit systems

}  // namespace

void UseHeap(Heap heap) {
    if (heap == Heap::Fresh) {
        ::mallopt(M_MMAP_THRESHOLD, kStartUpThreshold);
        ::mallopt(M_TRIM_THRESHOLD, kStartUpThreshold);
    } else {
        ::mallopt(M_MMAP_THRESHOLD, kLargestMapThreshold);
        ::mallopt(M_TRIM_THRESHOLD, INT_MAX);
    }
}

void PrepareHeap(Heap heap) {
    if (heap == Heap::Fresh)
        ::malloc_trim(0);
}

}  // namespace varnhold::bench
