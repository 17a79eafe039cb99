// The whole-or-absent writer on Windows: a hidden temporary file beside the destination, which
// MoveFileExW gives the destination's name; without replacing, the move itself refuses a name
// that is taken.
#include <windows.h>

#include <cerrno>
#include <string>

#include "platform/files/file_copy_target_win.h"
#include "platform/files/file_system.h"
#include "platform/files/whole_file_writer.h"
#include "platform/text/wide_text_win.h"

namespace varnhold {

struct WholeFileWriter::System {
    WindowsHandle handle;
    HiddenTemporaryFile temporary;
    std::wstring destination;
    bool placed = false;
};

WholeFileWriter::WholeFileWriter(const std::string& destination) {
    const std::string name = NamePart(destination);
    if (destination.find('\0') != std::string::npos || name.empty() || name == "." ||
        name == "..") {
        Fail(EINVAL, "the destination name is not valid");
        return;
    }
    std::string folder = destination.substr(0, destination.size() - name.size());
    if (folder.empty())
        folder = ".\\";
    const DWORD attributes = ::GetFileAttributesW(WideFromUtf8(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        Fail(ENOENT, "the folder does not exist");
        return;
    }
    system_ = std::make_unique<System>();
    system_->destination = WideFromUtf8(destination);
    if (const DWORD error =
            system_->temporary.Create(WideFromUtf8(folder), GENERIC_WRITE, 0, system_->handle);
        error != 0) {
        Fail(ErrnoForWindowsError(error), error == ERROR_FILE_EXISTS
                                              ? "no free name for a temporary file"
                                              : DescribeWindowsError(error));
    }
}

WholeFileWriter::~WholeFileWriter() = default;

bool WholeFileWriter::Fail(int error, std::string reason) {
    if (failure_.reason.empty())
        failure_ = CopyResult{CopyOutcome::Failed, error, std::move(reason)};
    return false;
}

bool WholeFileWriter::Write(const void* bytes, size_t size) {
    if (!ok())
        return false;
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        const DWORD ask = size > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(size);
        DWORD put = 0;
        const bool written = ::WriteFile(system_->handle.Get(), next, ask, &put, nullptr) != 0;
        if (!written || put == 0) {
            const DWORD error = written ? ERROR_WRITE_FAULT : ::GetLastError();
            return Fail(ErrnoForWindowsError(error), DescribeWindowsError(error));
        }
        next += put;
        size -= put;
        position_ += put;
    }
    if (position_ > size_)
        size_ = position_;
    return true;
}

bool WholeFileWriter::Seek(uint64_t offset) {
    if (!ok())
        return false;
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (::SetFilePointerEx(system_->handle.Get(), to, nullptr, FILE_BEGIN) == 0) {
        const DWORD error = ::GetLastError();
        return Fail(ErrnoForWindowsError(error), DescribeWindowsError(error));
    }
    position_ = offset;
    return true;
}

CopyResult WholeFileWriter::Place(bool replace) {
    if (!ok())
        return failure_;
    if (system_->placed) {
        Fail(EINVAL, "the file was placed already");
        return failure_;
    }
    system_->placed = true;
    // Once in place, the file is not hidden.
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (::SetFileInformationByHandle(system_->handle.Get(), FileBasicInfo, &basic, sizeof basic) ==
        0) {
        const DWORD error = ::GetLastError();
        Fail(ErrnoForWindowsError(error), DescribeWindowsError(error));
        return failure_;
    }
    if (const DWORD error = system_->handle.Close(); error != 0) {
        Fail(ErrnoForWindowsError(error), DescribeWindowsError(error));
        return failure_;
    }
    const DWORD flags = replace ? MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH : 0;
    if (::MoveFileExW(system_->temporary.Path(), system_->destination.c_str(), flags) == 0) {
        const DWORD error = ::GetLastError();
        if (!replace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS))
            return {CopyOutcome::DestinationExists, 0, ""};
        Fail(ErrnoForWindowsError(error), DescribeWindowsError(error));
        return failure_;
    }
    system_->temporary.Keep();
    return {CopyOutcome::Copied, 0, ""};
}

}  // namespace varnhold
