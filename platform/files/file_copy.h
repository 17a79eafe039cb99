#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace varnhold {

enum class CopyOutcome {
    Copied,             // the destination now holds the source's bytes
    DestinationExists,  // not replacing, and something already stands at the destination
    Failed,             // nothing changed at the destination; see reason
    Cancelled,          // the progress callback asked to stop; nothing changed at the destination
    Refused,            // the caller's check of the source said no; nothing changed anywhere
};

struct CopyResult {
    CopyOutcome outcome = CopyOutcome::Failed;
    int error = 0;       // errno of the failure, 0 when none
    std::string reason;  // the failure in plain words, "" unless Failed
};

// Told the bytes copied so far and the file's size as a copy goes: once at the start, after
// every quarter mebibyte or so, and once at the end. Returning false stops the copy.
using CopyProgress = std::function<bool(std::uint64_t copied, std::uint64_t total)>;

// The source of a copy, open, as the caller's check (CopyCheck) sees it.
class CopySource {
public:
    // Its size when it was opened.
    virtual std::uint64_t Size() const = 0;
    // Reads up to `length` bytes at `offset`, fewer only at the end; -1 on an error. The copy
    // still starts from the beginning.
    virtual long long ReadAt(std::uint64_t offset, char* out, std::size_t length) const = 0;

protected:
    ~CopySource() = default;
};

// Looks at the source once it is open and known to be a regular file, before the destination
// is looked at or anything is made: false refuses the copy (Refused). A source that cannot be
// opened, or is not a regular file, fails the copy without being shown to the check. Reading
// through the copy's own descriptor spares a second open of a file about to be copied.
using CopyCheck = std::function<bool(const CopySource& source)>;

// Copies a file so that the destination is never seen damaged or half-written: the bytes go
// into a file of no name in the destination's folder (or, where the filesystem has no such
// files, a hidden temporary file beside the destination), which takes the destination's name
// in one step once it is whole. Without `replace`, that step fails when the destination exists
// (no test followed by a rename). With `replace`, an existing file or symbolic link is replaced
// (the link itself, never its target); a folder is never replaced. On any failure the
// destination stays as it was and no temporary file is left; a stored file that changes while
// it is read fails the copy. The copy keeps the source's modification time and takes its
// permission bits less the umask, as cp does. The source is opened read-only. With `progress`,
// the bytes go in steps small enough to report and to stop within a fraction of a second on a
// slow disk; a stopped copy is Cancelled and, like a failed one, leaves nothing behind. With
// `check`, the source is shown to it first (see CopyCheck).
CopyResult CopyFileSafely(const std::string& source, const std::string& destination, bool replace,
                          const CopyProgress& progress = {}, const CopyCheck& check = {});

// Copies one file after another as CopyFileSafely does, for a run of many small files where
// what each copy would set up again costs as much as the copy itself. On Linux the destination's
// folder stays open from one copy to the next while they go into the same folder (named by the
// same path), and the file-size signal is held for the copier's life rather than for each copy.
// A copy into another folder opens that one; a folder removed meanwhile, and perhaps made
// again, is opened afresh; one renamed meanwhile keeps taking the copies meant for it. Made,
// used and ended on one thread.
class FileCopier {
public:
    FileCopier();
    ~FileCopier();
    FileCopier(const FileCopier&) = delete;
    FileCopier& operator=(const FileCopier&) = delete;

    CopyResult Copy(const std::string& source, const std::string& destination, bool replace,
                    const CopyProgress& progress = {}, const CopyCheck& check = {});

private:
    struct System;
    std::unique_ptr<System> system_;
};

// Why a copy (or anything else read from a stored file) failed when the stored file changed
// while it was read.
inline constexpr const char* kStoredFileChanged = "the stored file changed while it was copied";

// Prefix of the named temporary files CopyFileSafely makes where the filesystem has no unnamed
// ones, and for the moment before a replacing rename; a leading "." hides them from the game.
inline constexpr const char* kTemporaryFilePrefix = ".varnhold-";

}  // namespace varnhold
