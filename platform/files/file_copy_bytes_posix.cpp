#include "platform/files/file_copy_bytes_posix.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <memory>

#include "platform/files/file_size_signal_posix.h"

namespace varnhold {

namespace {

// copy_file_range takes any count; a large one lets the kernel move a whole file in a few calls.
constexpr size_t kCopyChunk = size_t{1} << 30;
// The size cp uses. Larger buffers measured no faster, and slower when other programs compete
// for the processor caches, since the bytes no longer stay cached between read and write.
constexpr size_t kBufferSize = size_t{128} << 10;
constexpr size_t kPageSize = 4096;

bool CopyFileRangeUnusable(int error) {
    // Across filesystems, on filesystems without support, or blocked by a sandbox's
    // system-call filter. Should one of these stand for a real fault instead, the plain loop
    // meets it again and reports it.
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP ||
           error == ENOTSUP || error == EPERM || error == EBADF || error == ETXTBSY;
}

// Returns 0 or the errno of the failure.
int ReadWriteCopy(int from, int to) {
    struct Free {
        void operator()(char* memory) const { std::free(memory); }
    };
    // Page-aligned, as cp's is, so each page of the file is copied to and from one page of it.
    const std::unique_ptr<char[], Free> buffer(
        static_cast<char*>(std::aligned_alloc(kPageSize, kBufferSize)));
    if (!buffer)
        return ENOMEM;
    for (;;) {
        const ssize_t got = ::read(from, buffer.get(), kBufferSize);
        if (got == 0)
            return 0;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, buffer.get() + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            if (put == 0)
                return EIO;
            done += put;
        }
    }
}

int CopyAll(int from, int to, off_t size) {
    bool copiedAny = false;
    for (off_t done = 0;;) {
        const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, kCopyChunk, 0);
        if (copied > 0) {
            copiedAny = true;
            done += copied;
            // Saves the call that would only find the end: most stored files take one call.
            if (done >= size)
                return 0;
            continue;
        }
        if (copied == 0) {
            if (copiedAny)
                return 0;
            // Some filesystems answer 0 at the start without copying anything; the plain loop
            // costs nothing for a file that really is empty.
            break;
        }
        if (errno == EINTR)
            continue;
        if (copiedAny || !CopyFileRangeUnusable(errno))
            return errno;
        break;
    }
    return ReadWriteCopy(from, to);
}

}  // namespace

int CopyBytes(int from, int to, off_t size) {
    FileSizeSignalHeld held;
    const int error = CopyAll(from, to, size);
    if (error != 0)
        held.Drop();
    return error;
}

int WriteAll(int to, const void* bytes, size_t size) {
    const char* next = static_cast<const char*>(bytes);
    FileSizeSignalHeld held;
    while (size > 0) {
        const ssize_t put = ::write(to, next, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            const int error = put < 0 ? errno : ENOSPC;
            held.Drop();
            return error;
        }
        next += put;
        size -= static_cast<size_t>(put);
    }
    return 0;
}

}  // namespace varnhold
