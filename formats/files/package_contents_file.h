#pragma once

// A package file opened for its contents (formats/package_contents.h): the file is held open
// while questions are asked, so every answer comes from the same file, and Unchanged() tells
// whether another program wrote to it since it was opened (a reader asks it after its last
// question, as a copy does after its last byte).

#include <memory>
#include <string>

#include "formats/package_contents.h"

namespace varnhold::formats {

class PackageContentsFile {
public:
    // The file at `path`, opened without blocking (only a regular file is read), its tables
    // read; nullptr with `error` set to the system's reason when it cannot be opened. A file
    // that opens but is no package, or a damaged one, is returned: its reader's fault() says.
    static std::unique_ptr<PackageContentsFile> Open(const std::string& path, std::string& error);
    virtual ~PackageContentsFile() = default;

    virtual const PackageContentsReader& reader() const = 0;
    // True while the file keeps the size and modification time it had when opened.
    virtual bool Unchanged() const = 0;
};

}  // namespace varnhold::formats
