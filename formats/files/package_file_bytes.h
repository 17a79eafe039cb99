#pragma once

// A package's bytes read from an open file: the package readers over the platform's files
// take their bytes through this. The file must outlive it.

#include "formats/package_header.h"
#include "platform/files/random_access_file.h"

namespace varnhold::formats {

// Any open file that tells its size and reads at an offset: a RandomAccessFile, or the stored
// file a copy has open (CopySource).
template <typename File>
class OpenFileBytes final : public PackageBytes {
public:
    explicit OpenFileBytes(const File& file) : file_(file) {}
    uint64_t Size() const override { return file_.Size(); }
    long long ReadAt(uint64_t offset, char* out, size_t length) const override {
        return file_.ReadAt(offset, out, length);
    }

private:
    const File& file_;
};

using FilePackageBytes = OpenFileBytes<RandomAccessFile>;

}  // namespace varnhold::formats
