#pragma once

// The package header reader (formats/package_header.h) over the platform's files. A file that
// cannot be opened or read is PackageFault::Unreadable, its problem "cannot be read: " and the
// system's reason.

#include <string>

#include "formats/package_header.h"

namespace varnhold {
class CopySource;
class RandomAccessFile;
}  // namespace varnhold

namespace varnhold::formats {

// ReadPackageHeader for the file at `path`, opened without blocking; only a regular file is
// read.
PackageReading ReadPackageFile(const std::string& path);
// The same for a file already open.
PackageReading ReadPackageHeader(const RandomAccessFile& file);
// The same for the source of a copy, as the copy's check sees it (see CopyCheck).
PackageReading ReadPackageHeader(const CopySource& source);
// What ReadPackageFile gives for a file that cannot be opened, `error` saying why.
PackageReading UnreadablePackage(const std::string& error);

}  // namespace varnhold::formats
