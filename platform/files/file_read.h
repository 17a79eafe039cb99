#pragma once

// A regular file read in one call: the whole of it, or only its first bytes. Both open it as
// RandomAccessFile does, so neither waits on a named pipe or reads from a device.

#include <cstddef>
#include <optional>
#include <string>

#include "platform/memory/huge_pages.h"

namespace varnhold {

// The whole of a regular file, read into `bytes`. False when the file cannot be opened, is
// not a regular file (a folder, a pipe, a device: never waited on) or cannot be read to its
// end; `bytes` then holds nothing and `problem`, when given, says why in plain words.
bool ReadRegularFile(const std::string& path, std::string& bytes, std::string* problem = nullptr);
// The same, into a large block: a file of a megabyte or more then costs a page fault or two
// rather than one per 4 KiB (see AllocateLargeBlock).
bool ReadRegularFile(const std::string& path, LargeText& bytes, std::string* problem = nullptr);

// The first bytes of a regular file, at most `limit` of them; nullopt when the path names no
// regular file (a folder, a named pipe, a device) or it cannot be read. The file is opened
// without blocking, so a named pipe at the path never stalls the caller.
struct FileStart {
    std::string bytes;
    bool whole = false;  // the file ended within the limit
};
std::optional<FileStart> ReadFileStart(const std::string& path, size_t limit);

}  // namespace varnhold
