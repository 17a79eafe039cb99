#pragma once

// A package's bytes read from an open file: the package readers over the platform's files
// take their bytes through this. The file must outlive it.

#include "formats/package_header.h"
#include "platform/files/random_access_file.h"

namespace varnhold::formats {

class FilePackageBytes : public PackageBytes {
public:
    explicit FilePackageBytes(const RandomAccessFile& file) : file_(file) {}
    uint64_t Size() const override { return file_.Size(); }
    long long ReadAt(uint64_t offset, char* out, size_t length) const override {
        return file_.ReadAt(offset, out, length);
    }

private:
    const RandomAccessFile& file_;
};

}  // namespace varnhold::formats
