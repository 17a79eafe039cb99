// The scratch file on Windows: a hidden file in the folder that Windows deletes when its one
// handle closes, the program's end included.
#include <windows.h>

#include "platform/files/file_copy_target_win.h"
#include "platform/files/scratch_file.h"
#include "platform/text/wide_text_win.h"

namespace varnhold {

struct ScratchFile::System {
    HiddenTemporaryFile temporary;
};

ScratchFile::ScratchFile(const std::string& folder) {
    // Ends the folder with a separator so a file name can be appended: C:\out becomes C:\out\, an
    // empty folder becomes .\, and a trailing / is kept as it is.
    const std::string prefix = folder.empty()                                  ? ".\\"
                               : folder.back() == '\\' || folder.back() == '/' ? folder
                                                                               : folder + "\\";
    // System is made before Create, so system_ is set even when creation fails.
    system_ = std::make_unique<System>();
    if (const DWORD error =
            system_->temporary.Create(WideFromUtf8(prefix), GENERIC_READ | GENERIC_WRITE,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE);
        error != 0) {
        // ERROR_FILE_EXISTS is reported as running out of free names rather than with the system's
        // text.
        Fail(error == ERROR_FILE_EXISTS ? "no free name for a temporary file"
                                        : DescribeWindowsError(error));
    }
}

ScratchFile::~ScratchFile() = default;

bool ScratchFile::WriteHere(const void* bytes, size_t size) {
    const DWORD error = WriteAll(system_->temporary.Get(), bytes, size);
    return error == 0 || Fail(DescribeWindowsError(error));
}

bool ScratchFile::RewindHere() {
    // A zero LARGE_INTEGER counted from FILE_BEGIN puts the pointer on the first byte.
    return ::SetFilePointerEx(system_->temporary.Get(), LARGE_INTEGER{}, nullptr, FILE_BEGIN) !=
               0 ||
           Fail(DescribeWindowsError(::GetLastError()));
}

long long ScratchFile::ReadHere(void* out, size_t size) {
    // ReadFile takes a DWORD count, so at most 2^30 bytes are asked for per call, and Read's loop
    // asks again for the rest.
    const DWORD ask = size > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(size);
    DWORD got = 0;
    if (::ReadFile(system_->temporary.Get(), out, ask, &got, nullptr) == 0) {
        Fail(DescribeWindowsError(::GetLastError()));
        return -1;
    }
    return got;
}

}  // namespace varnhold
