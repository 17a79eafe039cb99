#pragma once

// A program's own working file, for data too large to keep in memory: written once, rewound,
// read back once. It lives in a folder of the caller's choosing (the one where the work's
// result goes, so it takes the result's disk rather than memory), has no name there where the
// filesystem allows (else a hidden kTemporaryFilePrefix name, taken away at once on Linux and
// deleted on close on Windows), and is gone with the object or with the program, killed or not.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace varnhold {

class ScratchFile {
public:
    // Makes the file in `folder`; ok() says whether that worked, failure() why not.
    explicit ScratchFile(const std::string& folder);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    bool ok() const { return failure_.empty(); }
    // The first failure in plain words ("the disk is full"), or "".
    const std::string& failure() const { return failure_; }

    // Appends `size` bytes.
    bool Write(const void* bytes, size_t size);
    // Goes back to the first byte for reading.
    bool Rewind();
    // Fills `out` with up to `size` bytes; fewer only at the end. nullopt on a failure.
    std::optional<size_t> Read(void* out, size_t size);

private:
    struct System;
    bool Fail(std::string reason);
    // The system's parts: each reports its failure through Fail. ReadHere gives the bytes one
    // read got (0 at the end) or -1.
    bool WriteHere(const void* bytes, size_t size);
    bool RewindHere();
    long long ReadHere(void* out, size_t size);

    std::unique_ptr<System> system_;
    std::string failure_;
};

}  // namespace varnhold
