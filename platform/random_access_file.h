#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace varnhold {

// A regular file opened for reading at chosen offsets. Opening never blocks and never takes
// anything but a regular file: a named pipe, a device or a folder at the path is refused, so
// a stored file of any kind cannot hang a reader or feed it endless bytes.
class RandomAccessFile {
public:
    // The file at `path`, or nullopt with `error` set to the reason in plain words.
    static std::optional<RandomAccessFile> Open(const std::string& path, std::string& error);

    RandomAccessFile(RandomAccessFile&& other) noexcept;
    RandomAccessFile& operator=(RandomAccessFile&& other) noexcept;
    RandomAccessFile(const RandomAccessFile&) = delete;
    RandomAccessFile& operator=(const RandomAccessFile&) = delete;
    ~RandomAccessFile();

    // The size when the file was opened.
    uint64_t Size() const { return size_; }
    // Reads up to `length` bytes at `offset`; fewer at the end of the file, -1 on an error.
    long long ReadAt(uint64_t offset, char* out, size_t length) const;

private:
    RandomAccessFile(int fd, uint64_t size) : fd_(fd), size_(size) {}
    int fd_ = -1;
    uint64_t size_ = 0;
};

}  // namespace varnhold
