/*
 * Each overload wraps its file in a temporary byte view and passes it to the generic header
 * reader. The view lives only for that call.
 */
#include "formats/files/package_file.h"

#include <optional>

#include "formats/files/package_file_bytes.h"
#include "platform/files/file_copy.h"
#include "platform/files/random_access_file.h"

namespace varnhold::formats {

PackageReading ReadPackageFile(const std::string& path) {
    std::string error;
    const std::optional<RandomAccessFile> file = RandomAccessFile::Open(path, error);
    // Only a failure to open ends up here; anything met while reading is for ReadPackageHeader to
    // report.
    if (!file)
        return UnreadablePackage(error);
    return ReadPackageHeader(FilePackageBytes(*file));
}

PackageReading ReadPackageHeader(const RandomAccessFile& file) {
    return ReadPackageHeader(FilePackageBytes(file));
}

PackageReading ReadPackageHeader(const CopySource& source) {
    return ReadPackageHeader(OpenFileBytes<CopySource>(source));
}

PackageReading UnreadablePackage(const std::string& error) {
    return {std::nullopt, PackageFault::Unreadable, "cannot be read: " + error};
}

}  // namespace varnhold::formats
