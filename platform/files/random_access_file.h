#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace varnhold {

// A regular file opened for reading at chosen offsets. Opening never blocks and never takes
// anything but a regular file: a named pipe, a device or a folder at the path is refused, so
// a stored file of any kind cannot hang a reader or feed it endless bytes.
class RandomAccessFile {
public:
    // The file at `path`, or nullopt with `error` set to the reason in plain words.
    static std::optional<RandomAccessFile> Open(const std::string& path, std::string& error);

    RandomAccessFile(RandomAccessFile&& other) noexcept
        : fd_(std::exchange(other.fd_, -1)), size_(other.size_), modifiedAt_(other.modifiedAt_) {}
    RandomAccessFile& operator=(RandomAccessFile&& other) noexcept {
        if (this != &other) {
            Close(fd_);
            fd_ = std::exchange(other.fd_, -1);
            size_ = other.size_;
            modifiedAt_ = other.modifiedAt_;
        }
        return *this;
    }
    RandomAccessFile(const RandomAccessFile&) = delete;
    RandomAccessFile& operator=(const RandomAccessFile&) = delete;
    ~RandomAccessFile() { Close(fd_); }

    // The size when the file was opened.
    uint64_t Size() const { return size_; }
    // The last modification time when the file was opened, in seconds since 1970 (UTC); before
    // 1970 negative.
    int64_t ModifiedAt() const { return modifiedAt_; }
    // Reads up to `length` bytes at `offset`; fewer at the end of the file, -1 on an error.
    long long ReadAt(uint64_t offset, char* out, size_t length) const;

private:
    // The system's part of Open, for a path that can name a file.
    static std::optional<RandomAccessFile> OpenRegular(const std::string& path, std::string& error);
    RandomAccessFile(int fd, uint64_t size, int64_t modifiedAt)
        : fd_(fd), size_(size), modifiedAt_(modifiedAt) {}
    static void Close(int fd);  // the system's own close of a descriptor; nothing for -1
    // One read of the system's at `offset`: the bytes read (fewer than asked is no error), 0 at
    // the end of the file, -1 on an error.
    long long ReadSomeAt(uint64_t offset, char* out, size_t length) const;
    int fd_ = -1;
    uint64_t size_ = 0;
    int64_t modifiedAt_ = 0;
};

}  // namespace varnhold
