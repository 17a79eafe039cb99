#include "file_read.h"

#include <windows.h>

#include "wide_text.h"

namespace varnhold {

namespace {

bool Fail(std::string* problem, const char* text) {
    if (problem)
        *problem = text;
    return false;
}

}  // namespace

bool ReadRegularFile(const std::string& path, std::string& bytes, std::string* problem) {
    bytes.clear();
    if (path.empty() || path.find('\0') != std::string::npos)
        return Fail(problem, "No such file or directory");
    // Others may go on writing or renaming the file; it is only read.
    const HANDLE file = ::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return Fail(problem, error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                                 ? "No such file or directory"
                             : error == ERROR_ACCESS_DENIED ? "Permission denied"
                                                            : "cannot be opened");
    }
    bool ok = ::GetFileType(file) == FILE_TYPE_DISK;
    const char* failure = ok ? "cannot be read" : "not a regular file";
    LARGE_INTEGER size{};
    if (ok && ::GetFileSizeEx(file, &size) != 0 && size.QuadPart > 0)
        bytes.reserve(static_cast<size_t>(size.QuadPart));
    char buffer[1 << 16];
    while (ok) {
        DWORD got = 0;
        if (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) == 0)
            ok = false;
        else if (got == 0)
            break;
        else
            bytes.append(buffer, got);
    }
    ::CloseHandle(file);
    if (!ok) {
        bytes.clear();  // unreadable: no half a file
        return Fail(problem, failure);
    }
    return true;
}

}  // namespace varnhold
