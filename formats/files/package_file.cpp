#include "formats/files/package_file.h"

#include <optional>

#include "formats/files/package_file_bytes.h"
#include "platform/files/file_copy.h"
#include "platform/files/random_access_file.h"

namespace varnhold::formats {

PackageReading ReadPackageFile(const std::string& path) {
    std::string error;
    const std::optional<RandomAccessFile> file = RandomAccessFile::Open(path, error);
    if (!file)
        return UnreadablePackage(error);
    return ReadPackageHeader(FilePackageBytes(*file));
}

PackageReading ReadPackageHeader(const RandomAccessFile& file) {
    return ReadPackageHeader(FilePackageBytes(file));
}

namespace {

class CopySourceBytes final : public PackageBytes {
public:
    explicit CopySourceBytes(const CopySource& source) : source_(source) {}
    uint64_t Size() const override { return source_.Size(); }
    long long ReadAt(uint64_t offset, char* out, size_t length) const override {
        return source_.ReadAt(offset, out, length);
    }

private:
    const CopySource& source_;
};

}  // namespace

PackageReading ReadPackageHeader(const CopySource& source) {
    return ReadPackageHeader(CopySourceBytes(source));
}

PackageReading UnreadablePackage(const std::string& error) {
    return {std::nullopt, PackageFault::Unreadable, "cannot be read: " + error};
}

}  // namespace varnhold::formats
