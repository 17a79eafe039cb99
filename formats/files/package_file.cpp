#include "formats/files/package_file.h"

#include <optional>

#include "platform/files/random_access_file.h"

namespace varnhold::formats {

namespace {

class FileBytes : public PackageBytes {
public:
    explicit FileBytes(const RandomAccessFile& file) : file_(file) {}
    uint64_t Size() const override { return file_.Size(); }
    long long ReadAt(uint64_t offset, char* out, size_t length) const override {
        return file_.ReadAt(offset, out, length);
    }

private:
    const RandomAccessFile& file_;
};

}  // namespace

PackageReading ReadPackageFile(const std::string& path) {
    std::string error;
    const std::optional<RandomAccessFile> file = RandomAccessFile::Open(path, error);
    if (!file)
        return UnreadablePackage(error);
    return ReadPackageHeader(FileBytes(*file));
}

PackageReading ReadPackageHeader(const RandomAccessFile& file) {
    return ReadPackageHeader(FileBytes(file));
}

PackageReading UnreadablePackage(const std::string& error) {
    return {std::nullopt, PackageFault::Unreadable, "cannot be read: " + error};
}

}  // namespace varnhold::formats
