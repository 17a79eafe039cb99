#pragma once

#include <string>

namespace varnhold {

enum class CopyOutcome {
    Copied,             // the destination now holds the source's bytes
    DestinationExists,  // not replacing, and something already stands at the destination
    Failed,             // nothing changed at the destination; see reason
};

struct CopyResult {
    CopyOutcome outcome = CopyOutcome::Failed;
    int error = 0;       // errno of the failure, 0 when none
    std::string reason;  // the failure in plain words, "" unless Failed
};

// Copies a file so that the destination is never seen damaged or half-written: the bytes go
// into a hidden temporary file beside the destination, which then takes the destination's
// name in one step. Without `replace`, that step fails when the destination exists (no test
// followed by a rename). With `replace`, an existing file or symbolic link is replaced (the
// link itself, never its target); a folder is never replaced. On any failure the destination
// stays as it was and no temporary file is left. The copy keeps the source's modification time.
// The source is opened read-only.
CopyResult CopyFileSafely(const std::string& source, const std::string& destination, bool replace);

// Prefix of the temporary files CopyFileSafely makes; a leading "." hides them from the game.
inline constexpr const char* kTemporaryFilePrefix = ".varnhold-";

}  // namespace varnhold
