#pragma once

// What the safe copy and the whole-or-absent writers share on Windows: a handle that closes
// itself, a hidden temporary file beside the destination that leaves nothing behind unless it
// took the destination's name, and Windows' errors in the words and errno the rest of the
// program uses.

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

// A hidden file made with a name nobody held (CREATE_NEW) in a folder. It is marked for
// deletion while it is written, so the system itself removes it should the program be killed;
// the mark comes off only just before it is renamed through its own handle. Where a file system
// refuses the mark or the rename by handle, it is closed and moved by name, and deleted by name
// on any failure.
class HiddenTemporaryFile {
public:
    HiddenTemporaryFile() = default;
    ~HiddenTemporaryFile();
    HiddenTemporaryFile(const HiddenTemporaryFile&) = delete;
    HiddenTemporaryFile& operator=(const HiddenTemporaryFile&) = delete;

    // Makes the file in `folderPrefix` (a folder ending with "\" or "/", in the file API's
    // form) with `access` and `flags` beside FILE_ATTRIBUTE_HIDDEN. Returns 0 or the error;
    // ERROR_FILE_EXISTS when no free name was found.
    DWORD Create(const std::wstring& folderPrefix, DWORD access, DWORD flags);
    HANDLE Get() const { return handle_.Get(); }

    // Gives the file the name `destination` in one step, replacing only when `replace` is
    // set, after setting its attributes and times to `basic` (FILE_ATTRIBUTE_NORMAL unhides
    // it). Returns 0 or the error; the file is kept once it has the name.
    DWORD Place(const std::wstring& destination, const FILE_BASIC_INFO& basic, bool replace);

private:
    DWORD RenameByHandle(const std::wstring& destination, bool replace) const;

    WindowsHandle handle_;
    std::wstring path_;
    bool marked_ = false;
    bool kept_ = false;
};

// True when another program holds the file at `path` (in the file API's form) so that it
// cannot be replaced, as the game does with a package it has loaded.
bool HeldByAnotherProgram(const std::wstring& path);

// The outcome of HiddenTemporaryFile::Place as the callers report it: a name taken when not
// replacing is DestinationExists, a refusal at a file another program holds says so.
CopyResult PlacementResult(DWORD error, const std::wstring& destination, bool replace);

// Writes all `size` bytes at the handle's position. Returns 0 or the error of the failure.
DWORD WriteAll(HANDLE to, const void* bytes, size_t size);

// The errno closest to a Windows error, for callers that test the kind of failure.
int ErrnoForWindowsError(DWORD error);
// A Windows error in plain words, starting with a small letter.
std::string DescribeWindowsError(DWORD error);
// The system's own message for an error, without its final stop, starting with a small letter.
std::string WindowsErrorText(DWORD error);

}  // namespace varnhold
