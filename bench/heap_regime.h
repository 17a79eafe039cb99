#pragma once

namespace varnhold::bench {

// How the C library's allocator treats memory from one timed read to the next. Left to itself,
// glibc moves its thresholds after whatever block was freed last and keeps free memory in the
// middle of its heap, so the same loop may take every page fresh from the kernel or none at
// all, and a figure jumps between two levels with what ran before it.
enum class Heap {
    // glibc's thresholds held at their start-up values, and every free page handed back to the
    // kernel before each timed read: each read pays for its memory, page faults included, as
    // in a program that has just started.
    Fresh,
    // Freed memory kept for the next read: what reading again costs a program that has read
    // once already. Shows the work without the page faults.
    Reused,
};

// Sets the allocator up for that regime; each benchmark does so first.
void UseHeap(Heap heap);

// Untimed, before each timed read.
void PrepareHeap(Heap heap);

}  // namespace varnhold::bench
