/*
 * Windows side of RandomAccessFile: it opens through CreateFileW with long paths allowed and
 * refuses anything GetFileType does not call a disk file. The handle is wrapped as a C runtime
 * descriptor, so the shared class can hold an int, and reads use ReadFile at explicit offsets. The
 * stamp comes from GetFileSizeEx and the last-write FILETIME, turned into Unix seconds plus 100 ns
 * steps.
 */
#include "platform/files/random_access_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>

#include "platform/files/long_path_win.h"

namespace varnhold {

namespace {

std::optional<RandomAccessFile::Stamp> StampOf(HANDLE file) {
    LARGE_INTEGER size{};
    FILETIME written{};
    if (::GetFileSizeEx(file, &size) == 0 || ::GetFileTime(file, nullptr, nullptr, &written) == 0)
        return std::nullopt;
    // FILETIME counts 100 ns steps from 1601; 11,644,473,600 seconds lie between that and 1970.
    const uint64_t ticks = (uint64_t{written.dwHighDateTime} << 32) | written.dwLowDateTime;
    // A FILETIME of 116,444,736,000,000,000 ticks gives 11,644,473,600 seconds, less the gap 0,
    // with remainder 0: the start of 1970.
    return RandomAccessFile::Stamp{static_cast<uint64_t>(size.QuadPart),
                                   static_cast<int64_t>(ticks / 10'000'000) - 11'644'473'600,
                                   static_cast<uint32_t>(ticks % 10'000'000)};
}

}  // namespace

// The handle is kept as a C runtime descriptor, which the class holds; reads go to the handle
// beneath it, at an offset of their own, so they never move a shared file position.
std::optional<RandomAccessFile> RandomAccessFile::OpenRegular(const std::string& path,
                                                              std::string& error) {
    const std::wstring widePath = FileApiPath(path);
    // Sharing read, write and delete lets other programs change or remove the file while it is
    // open; Unchanged is what notices such a write.
    const HANDLE file = ::CreateFileW(widePath.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_RANDOM_ACCESS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        // A folder refuses to open as a file: it is not one, as Linux tells.
        const DWORD attributes = ::GetFileAttributesW(widePath.c_str());
        const bool folder =
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        error = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND
                    ? "No such file or directory"
                : folder ? "not a regular file"
                : code == ERROR_ACCESS_DENIED
                    ? "Permission denied"
                    : "cannot be opened (error " + std::to_string(code) + ")";
        return std::nullopt;
    }
    // A pipe or device reports another type and is refused without asking for a stamp.
    const std::optional<Stamp> stamp =
        ::GetFileType(file) == FILE_TYPE_DISK ? StampOf(file) : std::nullopt;
    if (!stamp) {
        error = "not a regular file";
        ::CloseHandle(file);
        return std::nullopt;
    }
    // From here the descriptor owns the handle, and _close closes the handle too; so CloseHandle
    // is called only when the wrap fails.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        error = "too many open files";
        ::CloseHandle(file);
        return std::nullopt;
    }
    return RandomAccessFile(fd, *stamp);
}

std::optional<RandomAccessFile::Stamp> RandomAccessFile::StampNow() const {
    return StampOf(reinterpret_cast<HANDLE>(::_get_osfhandle(fd_)));
}

void RandomAccessFile::Close(int fd) {
    if (fd >= 0)
        ::_close(fd);
}

long long RandomAccessFile::ReadSomeAt(uint64_t offset, char* out, size_t length) const {
    const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd_));
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(offset);
    where.OffsetHigh = static_cast<DWORD>(offset >> 32);
    // One call asks at most 1 GiB, so the count fits a DWORD; ReadAt loops for the rest.
    const auto want = static_cast<DWORD>(std::min<size_t>(length, DWORD{1} << 30));
    DWORD got = 0;
    // A read at or past the end through an offset fails with ERROR_HANDLE_EOF, which counts as the
    // end of the file.
    if (::ReadFile(file, out, want, &got, &where) == 0)
        return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return got;
}

}  // namespace varnhold
