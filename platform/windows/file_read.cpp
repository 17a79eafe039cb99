/*
 * Reads a whole disk file into a string. It opens the file shared, reserves the size the system
 * reports, then reads 64 KiB chunks until a read returns nothing. On any failure `bytes` is left
 * empty.
 */
#include "file_read.h"

#include <windows.h>

#include "wide_text.h"

namespace varnhold {

bool ReadRegularFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    // A NUL inside the path would end the wide name at c_str(), so some other file would be
    // opened.
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    // Others may go on writing or renaming the file; it is only read.
    const HANDLE file = ::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // Pipes, consoles and devices are refused; only disk files are read.
    bool ok = ::GetFileType(file) == FILE_TYPE_DISK;
    LARGE_INTEGER size{};
    // The size only sets a reservation: reading goes on to the end, so a file that grows or
    // shrinks meanwhile is read as it then is.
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
    if (!ok)
        bytes.clear();  // unreadable: no half a file
    return ok;
}

}  // namespace varnhold
