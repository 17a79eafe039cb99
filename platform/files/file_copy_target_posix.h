#pragma once

#include <sys/types.h>

#include <string>

#include "platform/files/file_copy.h"

namespace varnhold {

// A fresh hidden name for a temporary file: kTemporaryFilePrefix and twelve random letters.
std::string TemporaryName();

// The file a copy's bytes go into before it takes the destination's name. Where the
// filesystem allows, the file has no name at all (O_TMPFILE): nothing of it shows in the
// folder until it is whole, and a program killed meanwhile leaves nothing behind. Elsewhere it
// is a hidden ".varnhold-" file beside the destination. Whatever has not taken the
// destination's name is removed when the object goes.
class CopyTarget {
public:
    // `folder`: the destination's folder, open (O_PATH will do) for as long as the object lives.
    explicit CopyTarget(int folder) : folder_(folder) {}
    ~CopyTarget();
    CopyTarget(const CopyTarget&) = delete;
    CopyTarget& operator=(const CopyTarget&) = delete;

    // Makes the file with `mode` less the umask. Returns 0 or the errno of the failure.
    int Create(mode_t mode);
    int Descriptor() const { return fd_; }

    // Gives the file `name` unless something already stands there. The step that names it
    // refuses an existing entry itself, so nothing that appears meanwhile is ever replaced.
    CopyResult PlaceNew(const std::string& name);
    // Gives the file `name` in one step, replacing what stands there: a symbolic link itself,
    // never the file it points to.
    CopyResult PlaceReplacing(const std::string& name);

private:
    int CreateNamed(mode_t mode);
    // Gives the unnamed file a name; returns 0 or the errno.
    int Link(const std::string& name);
    // Returns 0 or the errno of a write the filesystem reports only now.
    int Close();

    int folder_;
    int fd_ = -1;
    bool unnamed_ = false;
    std::string temporaryName_;  // the hidden name while the file has it, else ""
};

}  // namespace varnhold
