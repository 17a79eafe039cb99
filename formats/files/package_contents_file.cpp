/*
 * Opens a package file and keeps it open, with its byte view and contents reader, inside one
 * object that the caller owns through the abstract interface.
 */
#include "formats/files/package_contents_file.h"

#include <optional>
#include <utility>

#include "formats/files/package_file_bytes.h"
#include "platform/files/random_access_file.h"

namespace varnhold::formats {

namespace {

class OpenPackageContentsFile : public PackageContentsFile {
public:
    // bytes_ and reader_ bind to the member file_ after the move, not to the constructor's
    // argument. They rely on file_ being declared, and so built, first.
    explicit OpenPackageContentsFile(RandomAccessFile file)
        : file_(std::move(file)), bytes_(file_), reader_(bytes_) {}

    const PackageContentsReader& reader() const override { return reader_; }
    bool Unchanged() const override { return file_.Unchanged(); }

private:
    // In this order: the reader holds the bytes, which hold the file.
    RandomAccessFile file_;
    FilePackageBytes bytes_;
    PackageContentsReader reader_;
};

}  // namespace

std::unique_ptr<PackageContentsFile> PackageContentsFile::Open(const std::string& path,
                                                               std::string& error) {
    std::optional<RandomAccessFile> file = RandomAccessFile::Open(path, error);
    if (!file)
        return nullptr;
    // The opened file is moved into the returned object and lives exactly as long as it does.
    return std::make_unique<OpenPackageContentsFile>(std::move(*file));
}

}  // namespace varnhold::formats
