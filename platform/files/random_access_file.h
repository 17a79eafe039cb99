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
        : fd_(std::exchange(other.fd_, -1)), opened_(other.opened_) {}
    RandomAccessFile& operator=(RandomAccessFile&& other) noexcept {
        if (this != &other) {
            Close(fd_);
            fd_ = std::exchange(other.fd_, -1);
            opened_ = other.opened_;
        }
        return *this;
    }
    RandomAccessFile(const RandomAccessFile&) = delete;
    RandomAccessFile& operator=(const RandomAccessFile&) = delete;
    ~RandomAccessFile() { Close(fd_); }

    // The size when the file was opened.
    uint64_t Size() const { return opened_.size; }
    // The last modification time when the file was opened, in seconds since 1970 (UTC); before
    // 1970 negative.
    int64_t ModifiedAt() const { return opened_.modifiedAt; }
    // Reads up to `length` bytes at `offset`; fewer at the end of the file, -1 on an error.
    long long ReadAt(uint64_t offset, char* out, size_t length) const;
    // True while the file keeps the size and modification time (to the system's finest step) it
    // had when opened; false once another program has written to it, or when that cannot be
    // told. Bytes read before and after a write are of neither version: a reader asks this once
    // it has read the last of them, as a copy does.
    bool Unchanged() const;

    // What tells one version of the file from the next.
    struct Stamp {
        uint64_t size = 0;
        int64_t modifiedAt = 0;       // seconds, as ModifiedAt
        uint32_t modifiedWithin = 0;  // and the part of a second, in the system's own steps
        bool operator==(const Stamp&) const = default;
    };

private:
    // The system's part of Open, for a path that can name a file.
    static std::optional<RandomAccessFile> OpenRegular(const std::string& path, std::string& error);
    RandomAccessFile(int fd, const Stamp& opened) : fd_(fd), opened_(opened) {}
    static void Close(int fd);  // the system's own close of a descriptor; nothing for -1
    // One read of the system's at `offset`: the bytes read (fewer than asked is no error), 0 at
    // the end of the file, -1 on an error.
    long long ReadSomeAt(uint64_t offset, char* out, size_t length) const;
    // The file's stamp now, through its descriptor; nullopt when the system cannot tell it.
    std::optional<Stamp> StampNow() const;
    int fd_ = -1;
    Stamp opened_;
};

}  // namespace varnhold
