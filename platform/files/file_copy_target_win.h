#pragma once

// What the safe copy and the whole-or-absent writer share on Windows: a handle that closes
// itself, a hidden temporary file beside the destination that is deleted unless it took the
// destination's name, and Windows' errors in the words and errno the rest of the program uses.

#include <windows.h>

#include <cstddef>
#include <string>
#include <utility>

#include "platform/files/file_copy.h"

namespace varnhold {

class WindowsHandle {
public:
    explicit WindowsHandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    ~WindowsHandle() {
        if (IsOpen())
            ::CloseHandle(handle_);
    }
    WindowsHandle(const WindowsHandle&) = delete;
    WindowsHandle& operator=(const WindowsHandle&) = delete;

    HANDLE Get() const { return handle_; }
    // Takes `handle` in place of the one held, which is closed.
    void Reset(HANDLE handle) {
        if (IsOpen())
            ::CloseHandle(handle_);
        handle_ = handle;
    }
    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Returns 0 or the error of closing, where a network drive may report a failed write.
    DWORD Close() {
        const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
        return ::CloseHandle(handle) != 0 ? 0 : ::GetLastError();
    }

private:
    HANDLE handle_;
};

// A hidden file made with a name nobody held (CREATE_NEW) in a folder, deleted when the object
// goes unless Keep() was called once it took its real name.
class HiddenTemporaryFile {
public:
    HiddenTemporaryFile() = default;
    ~HiddenTemporaryFile() {
        if (!path_.empty() && !kept_)
            ::DeleteFileW(path_.c_str());
    }
    HiddenTemporaryFile(const HiddenTemporaryFile&) = delete;
    HiddenTemporaryFile& operator=(const HiddenTemporaryFile&) = delete;

    // Makes the file in `folderPrefix` (a folder ending with "\" or "/") with `access` and
    // `flags` beside FILE_ATTRIBUTE_HIDDEN. Returns 0 or the error; the handle is `handle`.
    DWORD Create(const std::wstring& folderPrefix, DWORD access, DWORD flags,
                 WindowsHandle& handle);
    const wchar_t* Path() const { return path_.c_str(); }
    void Keep() { kept_ = true; }

private:
    std::wstring path_;
    bool kept_ = false;
};

// Gives `temporary` the name `destination` in one step: its attributes and times set to `basic`
// (FILE_ATTRIBUTE_NORMAL unhides it), its handle closed, then moved by MoveFileExW, replacing
// (with write-through) only when `replace` is set. Kept once it has the name.
CopyResult PlaceHiddenFile(WindowsHandle& handle, HiddenTemporaryFile& temporary,
                           const std::wstring& destination, const FILE_BASIC_INFO& basic,
                           bool replace);

// Writes all `size` bytes at the handle's position. Returns 0 or the error of the failure.
DWORD WriteAll(HANDLE to, const void* bytes, size_t size);

// The errno closest to a Windows error, for callers that test the kind of failure.
int ErrnoForWindowsError(DWORD error);
// A Windows error in plain words, starting with a small letter.
std::string DescribeWindowsError(DWORD error);
// The system's own message for an error, without its final stop, starting with a small letter.
std::string WindowsErrorText(DWORD error);

}  // namespace varnhold
