#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace varnhold {

enum class CopyOutcome {
    Copied,             // the destination now holds the source's bytes
    DestinationExists,  // not replacing, and something already stands at the destination
    Failed,             // nothing changed at the destination; see reason
    Cancelled,          // the progress callback asked to stop; nothing changed at the destination
};

struct CopyResult {
    CopyOutcome outcome = CopyOutcome::Failed;
    int error = 0;       // errno of the failure, 0 when none
    std::string reason;  // the failure in plain words, "" unless Failed
};

// Told the bytes copied so far and the file's size as a copy goes: once at the start, after
// every quarter mebibyte or so, and once at the end. Returning false stops the copy.
using CopyProgress = std::function<bool(std::uint64_t copied, std::uint64_t total)>;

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
// slow disk; a stopped copy is Cancelled and, like a failed one, leaves nothing behind.
CopyResult CopyFileSafely(const std::string& source, const std::string& destination, bool replace,
                          const CopyProgress& progress = {});

// Why a copy (or anything else read from a stored file) failed when the stored file changed
// while it was read.
inline constexpr const char* kStoredFileChanged = "the stored file changed while it was copied";

// Prefix of the named temporary files CopyFileSafely makes where the filesystem has no unnamed
// ones, and for the moment before a replacing rename; a leading "." hides them from the game.
inline constexpr const char* kTemporaryFilePrefix = ".varnhold-";

}  // namespace varnhold
