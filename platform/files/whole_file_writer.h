#pragma once

// A new file written whole or not at all, for output made on the fly (a packed file, an
// archive) rather than copied. Its bytes go into a file that no one sees until it is complete,
// in the destination's own folder: one with no name at all where the filesystem allows, else
// a hidden ".varnhold-" file (kTemporaryFilePrefix). Place() then gives it the destination's
// name in one step: without replacing, that step itself refuses an existing entry (no test
// followed by a rename); replacing, it takes the place of a file or of a symbolic link itself,
// never of a folder. Until Place() has succeeded, nothing is left behind when the object goes,
// whatever failed and wherever the program stopped writing.
//
// The file is made with the permission bits 0666 less the umask, as any new file. It may be
// written front to back, or at chosen offsets through Seek (an archive writes its headers
// again once it knows the sizes). A failed write fails every later call: the first failure's
// reason is kept.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/files/file_copy.h"

namespace varnhold {

class WholeFileWriter {
public:
    // Makes the unseen file in the folder of `destination` (which must exist). ok() says
    // whether that worked; failure() why not.
    explicit WholeFileWriter(const std::string& destination);
    ~WholeFileWriter();
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;

    bool ok() const { return failure_.reason.empty(); }
    // Outcome Failed with errno and reason once something failed; "" reason while all is well.
    const CopyResult& failure() const { return failure_; }

    // Writes `size` bytes at the current position, which then moves past them.
    bool Write(const void* bytes, size_t size);
    // Moves the position to `offset` from the file's start.
    bool Seek(uint64_t offset);
    uint64_t Position() const { return position_; }
    // The file's size so far: the furthest any write reached.
    uint64_t Size() const { return size_; }

    // Gives the file the destination's name (see above). DestinationExists when not replacing
    // and something stands there; Failed, with the file gone, on any failure. Once only.
    CopyResult Place(bool replace);

private:
    struct System;  // the system's handle on the unseen file
    bool Fail(int error, std::string reason);
    bool Fail(const CopyResult& failure) { return Fail(failure.error, failure.reason); }
    // The system's parts: each reports its failure through Fail.
    bool WriteHere(const void* bytes, size_t size);
    bool SeekHere(uint64_t offset);
    CopyResult PlaceHere(bool replace);
    void Drop();  // the unseen file gone at once

    std::unique_ptr<System> system_;
    CopyResult failure_;
    uint64_t position_ = 0;
    uint64_t size_ = 0;
    bool placed_ = false;
};

}  // namespace varnhold
