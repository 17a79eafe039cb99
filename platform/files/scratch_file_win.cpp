// The scratch file on Windows: a hidden file in the folder that Windows deletes when its one
// handle closes, the program's end included.
#include <windows.h>

#include "platform/files/file_copy_target_win.h"
#include "platform/files/scratch_file.h"
#include "platform/text/wide_text_win.h"

namespace varnhold {

struct ScratchFile::System {
    WindowsHandle handle;
    HiddenTemporaryFile temporary;
};

ScratchFile::ScratchFile(const std::string& folder) {
    const std::string prefix = folder.empty()                                  ? ".\\"
                               : folder.back() == '\\' || folder.back() == '/' ? folder
                                                                               : folder + "\\";
    system_ = std::make_unique<System>();
    if (const DWORD error = system_->temporary.Create(
            WideFromUtf8(prefix), GENERIC_READ | GENERIC_WRITE,
            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, system_->handle);
        error != 0) {
        Fail(error == ERROR_FILE_EXISTS ? "no free name for a temporary file"
                                        : DescribeWindowsError(error));
    }
}

ScratchFile::~ScratchFile() = default;

bool ScratchFile::Fail(std::string reason) {
    if (failure_.empty())
        failure_ = std::move(reason);
    return false;
}

bool ScratchFile::Write(const void* bytes, size_t size) {
    if (!ok())
        return false;
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        const DWORD ask = size > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(size);
        DWORD put = 0;
        if (::WriteFile(system_->handle.Get(), next, ask, &put, nullptr) == 0 || put == 0)
            return Fail(DescribeWindowsError(::GetLastError()));
        next += put;
        size -= put;
    }
    return true;
}

bool ScratchFile::Rewind() {
    if (!ok())
        return false;
    if (::SetFilePointerEx(system_->handle.Get(), LARGE_INTEGER{}, nullptr, FILE_BEGIN) == 0)
        return Fail(DescribeWindowsError(::GetLastError()));
    return true;
}

std::optional<size_t> ScratchFile::Read(void* out, size_t size) {
    if (!ok())
        return std::nullopt;
    char* next = static_cast<char*>(out);
    size_t done = 0;
    while (done < size) {
        const size_t left = size - done;
        const DWORD ask = left > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(left);
        DWORD got = 0;
        if (::ReadFile(system_->handle.Get(), next + done, ask, &got, nullptr) == 0) {
            Fail(DescribeWindowsError(::GetLastError()));
            return std::nullopt;
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

}  // namespace varnhold
