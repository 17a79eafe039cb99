#pragma once

#include <sys/types.h>

#include <cstddef>

namespace varnhold {

// Copies from both descriptors' current offsets to the end of `from`: by the kernel's copy where
// it can, else by reading and writing. `size` is what `from` held when it was opened: once that
// much is copied the copy ends without asking for more (a file that grew meanwhile is the
// caller's to notice). Returns 0 or the errno of the failure.
//
// A file-size limit (`ulimit -f`) met on the way fails the copy with EFBIG. The kernel also
// sends SIGXFSZ, which would end the whole program; it is held back for the copy and dropped,
// so one file too large fails alone and the next is still tried.
int CopyBytes(int from, int to, off_t size);

// Writes all `size` bytes at the descriptor's offset, the file-size limit met as CopyBytes meets
// it. Returns 0 or the errno of the failure.
int WriteAll(int to, const void* bytes, size_t size);

}  // namespace varnhold
