/*
 * Holds the Windows half of putting a copy in place, plus error translation. HiddenTemporaryFile
 * makes a hidden, uniquely named file and marks it delete-on-close at once, so a crash or early
 * return leaves nothing behind. Place sets the file's times and attributes and clears the mark. It
 * then renames through the open handle, or falls back to closing the file and calling MoveFileExW.
 * PlacementResult, ErrnoForWindowsError and DescribeWindowsError turn the resulting Windows error
 * into a CopyResult. HeldByAnotherProgram tells a file another program holds open apart from plain
 * denied access.
 */
#include "platform/files/file_copy_target_win.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/files/file_copy.h"
#include "platform/files/long_path_win.h"
#include "platform/text/wide_text_win.h"

namespace varnhold {

namespace {

constexpr int kTemporaryNameAttempts = 100;

std::wstring TemporaryName() {
    static std::atomic<std::uint64_t> counter{0};
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    // Twelve base-32 digits use the low 60 bits. If the low five bits hold 10, the first letter
    // after the prefix is 'a'.
    std::uint64_t bits = static_cast<std::uint64_t>(now.QuadPart) ^
                         (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 40);
    // The shared counter adds a different term on each call, so calls within one clock reading do
    // not start from the same bits.
    bits += counter.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B97F4A7C15ull;
    static constexpr wchar_t kDigits[] = L"0123456789abcdefghijklmnopqrstuv";
    std::wstring name = WideFromUtf8(kTemporaryFilePrefix);
    for (int i = 0; i < 12; ++i, bits >>= 5)
        name += kDigits[bits & 31];
    return name;
}

// Sets or clears the delete-on-close disposition. On false, GetLastError holds the reason.
bool MarkForDeletion(HANDLE file, bool remove) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = remove ? TRUE : FALSE;
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                        sizeof disposition) != 0;
}

}  // namespace

// While the handle is open and marked, closing it removes the file. Otherwise the file is deleted
// by path: this covers a mark that failed and the fallback path, where the handle closed before
// MoveFileExW could succeed.
HiddenTemporaryFile::~HiddenTemporaryFile() {
    if (kept_ || path_.empty())
        return;
    if (handle_.IsOpen() && !marked_)
        marked_ = MarkForDeletion(handle_.Get(), true);
    const bool closedMarked = handle_.IsOpen() && marked_;
    if (handle_.IsOpen())
        handle_.Close();
    if (!closedMarked)
        ::DeleteFileW(path_.c_str());
}

// Share mode 0 keeps other opens out while the file is being written. Returns 0 or the Windows
// error, and ERROR_FILE_EXISTS after all 100 names were taken. If marking fails, marked_ stays
// false and the destructor deletes the file by path instead.
DWORD HiddenTemporaryFile::Create(const std::wstring& folderPrefix, DWORD access, DWORD flags) {
    // CREATE_NEW takes a name nobody holds, in one step; DELETE access lets the handle mark the
    // file for deletion and rename it.
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        std::wstring path = LongPathForm(folderPrefix + TemporaryName());
        const HANDLE made = ::CreateFileW(path.c_str(), access | DELETE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_HIDDEN | flags, nullptr);
        if (made != INVALID_HANDLE_VALUE) {
            handle_.Reset(made);
            path_ = std::move(path);
            marked_ = MarkForDeletion(made, true);
            return 0;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return error;
    }
    return ERROR_FILE_EXISTS;
}

DWORD HiddenTemporaryFile::Place(const std::wstring& destination, const FILE_BASIC_INFO& basic,
                                 bool replace) {
    // The call takes a non-const pointer, so the caller's info is copied first.
    FILE_BASIC_INFO attributes = basic;
    if (::SetFileInformationByHandle(handle_.Get(), FileBasicInfo, &attributes,
                                     sizeof attributes) == 0)
        return ::GetLastError();
    // The file it replaces is gone for good: the new bytes reach the disk first.
    if (replace && ::FlushFileBuffers(handle_.Get()) == 0)
        return ::GetLastError();
    if (marked_) {
        // The mark must be cleared before the rename, or closing would delete the file under its
        // new name.
        if (!MarkForDeletion(handle_.Get(), false))
            return ::GetLastError();
        marked_ = false;
        const DWORD error = RenameByHandle(destination, replace);
        if (error == 0) {
            kept_ = true;
            // The name is taken; a failure to close can only be a late write error, and the
            // destination it reached is ours to take back when it was new.
            if (handle_.Close() != 0 && !replace) {
                ::DeleteFileW(destination.c_str());
                // A new destination with a late write error is removed again. A replaced one is
                // left, because the old file is already gone.
                return ERROR_WRITE_FAULT;
            }
            return 0;
        }
        // These three errors mean the file system lacks rename by handle. With the mark already
        // cleared, the close and MoveFileExW below take over.
        if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED &&
            error != ERROR_INVALID_FUNCTION)
            return error;
    }
    // The way of file systems without the mark or the rename by handle.
    if (const DWORD error = handle_.Close(); error != 0)
        return error;
    // With no flags, MoveFileExW fails on an existing destination, and PlacementResult turns that
    // into DestinationExists.
    const DWORD flags = replace ? MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH : 0;
    if (::MoveFileExW(path_.c_str(), destination.c_str(), flags) == 0)
        return ::GetLastError();
    kept_ = true;
    return 0;
}

// FileNameLength counts bytes without the closing NUL; a 10-letter path gives 20. The extra NUL
// fits because FILE_RENAME_INFO already holds one WCHAR of FileName.
DWORD HiddenTemporaryFile::RenameByHandle(const std::wstring& destination, bool replace) const {
    const size_t nameBytes = destination.size() * sizeof(wchar_t);
    // The structure, then the name and its closing NUL.
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = replace ? TRUE : FALSE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(rename->FileName, destination.c_str(), nameBytes + sizeof(wchar_t));
    if (::SetFileInformationByHandle(handle_.Get(), FileRenameInfo, rename,
                                     static_cast<DWORD>(buffer.size())) != 0)
        return 0;
    return ::GetLastError();
}

bool HeldByAnotherProgram(const std::wstring& path) {
    // Both opens share everything, so only another handle's sharing mode or lock can refuse them.
    // FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened too.
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const auto held = [](DWORD error) {
        return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
    };
    // It cannot even be opened for reading beside that program, or it opens for reading but
    // not for deletion, as when the game has it open.
    const WindowsHandle reading(::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr,
                                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!reading.IsOpen())
        return held(::GetLastError());
    const WindowsHandle deleting(::CreateFileW(path.c_str(), DELETE, kShareAll, nullptr,
                                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return !deleting.IsOpen() && held(::GetLastError());
}

CopyResult PlacementResult(DWORD error, const std::wstring& destination, bool replace) {
    if (error == 0)
        return {CopyOutcome::Copied, 0, ""};
    if (!replace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS))
        return {CopyOutcome::DestinationExists, 0, ""};
    // Access denied on a held file is reported as a sharing violation, so the message asks whether
    // the game is running.
    if (error == ERROR_ACCESS_DENIED && HeldByAnotherProgram(destination))
        error = ERROR_SHARING_VIOLATION;
    return {CopyOutcome::Failed, ErrnoForWindowsError(error), DescribeWindowsError(error)};
}

DWORD WriteAll(HANDLE to, const void* bytes, size_t size) {
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        // WriteFile takes a DWORD count, so each call asks for at most 1 GiB; 3 GiB takes three
        // calls. A zero-byte write ends the loop with ERROR_WRITE_FAULT instead of repeating
        // forever.
        const DWORD ask = size > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(size);
        DWORD put = 0;
        if (::WriteFile(to, next, ask, &put, nullptr) == 0)
            return ::GetLastError();
        if (put == 0)
            return ERROR_WRITE_FAULT;
        next += put;
        size -= put;
    }
    return 0;
}

int ErrnoForWindowsError(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        case ERROR_INVALID_NAME:
            return EINVAL;
        // Any error not listed becomes EIO.
        default:
            return EIO;
    }
}

std::string DescribeWindowsError(DWORD error) {
    switch (error) {
        case ERROR_ACCESS_DENIED:
            return "permission denied";
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return "the file is in use by another program (is the game running?)";
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return "the disk is full";
        case ERROR_FILENAME_EXCED_RANGE:
            return "the name is too long";
        case ERROR_WRITE_PROTECT:
            return "the destination is read-only";
        case ERROR_INVALID_NAME:
            return "the destination name is not valid";
        // Any other error falls back to the system's own text.
        default:
            break;
    }
    return WindowsErrorText(error);
}

std::string WindowsErrorText(DWORD error) {
    std::string text = std::system_category().message(static_cast<int>(error));
    // Trailing newlines, carriage returns, periods and spaces are stripped. A message left empty
    // becomes "error 1234" for error 1234.
    while (!text.empty() &&
           (text.back() == '\n' || text.back() == '\r' || text.back() == '.' || text.back() == ' '))
        text.pop_back();
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text.empty() ? "error " + std::to_string(error) : text;
}

}  // namespace varnhold
