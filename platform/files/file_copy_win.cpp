// The safe copy on Windows: the bytes go into a hidden temporary file beside the destination,
// which then takes the destination's name in one step. The temporary file is marked for
// deletion while it is written, so the system itself removes it should the program be killed;
// the mark comes off only just before the file is renamed through its own handle. Without
// replacing, that rename fails when the name is taken, so nothing is ever overwritten between a
// test and the rename. Where a file system refuses the mark or the rename by handle, the file is
// closed and moved by name (MoveFileExW), and removed by name on any failure.
#include "platform/files/file_copy.h"

#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/files/file_system.h"
#include "platform/files/long_path_win.h"
#include "platform/text/wide_text_win.h"

namespace varnhold {

namespace {

constexpr DWORD kBufferSize = DWORD{1} << 20;
constexpr int kTemporaryNameAttempts = 100;

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (IsOpen())
            ::CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE Get() const { return handle_; }
    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Returns 0 or the error of closing, where a network drive may report a failed write.
    DWORD Close() {
        const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
        return ::CloseHandle(handle) != 0 ? 0 : ::GetLastError();
    }

private:
    HANDLE handle_;
};

bool MarkForDeletion(HANDLE file, bool remove) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = remove ? TRUE : FALSE;
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                        sizeof disposition) != 0;
}

// The temporary file, open for writing. It leaves nothing behind unless it took the
// destination's name: while marked, the system deletes it as its handle closes (even when the
// program is killed); unmarked, it is deleted by name.
class TemporaryFile {
public:
    TemporaryFile(HANDLE handle, std::wstring path)
        : handle_(handle), path_(std::move(path)), marked_(MarkForDeletion(handle, true)) {}
    ~TemporaryFile() {
        if (kept_)
            return;
        if (handle_.IsOpen() && !marked_)
            marked_ = MarkForDeletion(handle_.Get(), true);
        const bool closedMarked = handle_.IsOpen() && marked_;
        if (handle_.IsOpen())
            handle_.Close();
        if (!closedMarked)
            ::DeleteFileW(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    HANDLE Get() const { return handle_.Get(); }
    // The file as it now stands is the destination.
    void Keep() { kept_ = true; }

    // Gives the file the name `destination` in one step, through its handle where the file
    // system allows that, else by name once closed. Returns 0 or the error.
    DWORD MoveTo(const std::wstring& destination, bool replace) {
        if (marked_) {
            if (!MarkForDeletion(handle_.Get(), false))
                return ::GetLastError();
            marked_ = false;
            const DWORD error = RenameByHandle(destination, replace);
            if (error == 0) {
                Keep();
                // The name is taken; a failure to close can only be a late write error, and
                // the destination it reached is ours to take back when it was new.
                if (handle_.Close() != 0 && !replace) {
                    ::DeleteFileW(destination.c_str());
                    return ERROR_WRITE_FAULT;
                }
                return 0;
            }
            if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED &&
                error != ERROR_INVALID_FUNCTION)
                return error;
        }
        // The way of file systems without the mark or the rename by handle.
        if (const DWORD error = handle_.Close(); error != 0)
            return error;
        const DWORD flags = replace ? MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH : 0;
        if (::MoveFileExW(path_.c_str(), destination.c_str(), flags) == 0)
            return ::GetLastError();
        Keep();
        return 0;
    }

private:
    DWORD RenameByHandle(const std::wstring& destination, bool replace) const {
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

    Handle handle_;
    std::wstring path_;
    bool marked_;
    bool kept_ = false;
};

// The errno closest to a Windows error, for callers that test the kind of failure.
int ErrnoFor(DWORD error) {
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
        default:
            return EIO;
    }
}

constexpr const char* kInUse = "the file is in use by another program (is the game running?)";

std::string Describe(DWORD error) {
    switch (error) {
        case ERROR_ACCESS_DENIED:
            return "permission denied";
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return kInUse;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return "the disk is full";
        case ERROR_FILENAME_EXCED_RANGE:
            return "the name is too long";
        case ERROR_WRITE_PROTECT:
            return "the destination is read-only";
        case ERROR_INVALID_NAME:
            return "the destination name is not valid";
        default:
            break;
    }
    std::string text = std::system_category().message(static_cast<int>(error));
    while (!text.empty() &&
           (text.back() == '\n' || text.back() == '\r' || text.back() == '.' || text.back() == ' '))
        text.pop_back();
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text.empty() ? "error " + std::to_string(error) : text;
}

CopyResult Failure(DWORD error, std::string reason) {
    return CopyResult{CopyOutcome::Failed, ErrnoFor(error), std::move(reason)};
}

CopyResult Failure(DWORD error) {
    return Failure(error, Describe(error));
}

// "Permission denied" alone could be the stored file's or the destination folder's: each
// failure says whose it is.
CopyResult ReadFailure(DWORD error) {
    return Failure(error, "cannot read the stored file: " + Describe(error));
}

// True when another program holds the file at `path` so that it cannot be replaced: it cannot
// even be opened for reading beside that program, or it opens for reading but not for
// deletion, as when the game has it open.
bool HeldByAnotherProgram(const std::wstring& path) {
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const auto held = [](DWORD error) {
        return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
    };
    const Handle reading(::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!reading.IsOpen())
        return held(::GetLastError());
    const Handle deleting(::CreateFileW(path.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return !deleting.IsOpen() && held(::GetLastError());
}

// A failure to put the copy in place. One at the destination itself, which another program
// holds, says so rather than sending the player to the folder's permissions.
CopyResult WriteFailure(DWORD error, const std::string& folderPath,
                        const std::wstring& destination = {}) {
    if (error == ERROR_ACCESS_DENIED && !destination.empty() && HeldByAnotherProgram(destination))
        return Failure(ERROR_SHARING_VIOLATION);
    if (error != ERROR_ACCESS_DENIED)
        return Failure(error);
    return Failure(error, "cannot write into " + FolderNameOf(folderPath) + ": " + Describe(error));
}

// Folder and name of the destination; the name is empty when the path names a folder.
std::pair<std::string, std::string> SplitDestination(const std::string& destination) {
    const size_t cut = destination.find_last_of("\\/");
    if (cut == std::string::npos)
        return {".", destination};
    // "C:\name" lives in "C:\", not in "C:", which is the drive's current folder.
    const bool atRoot = cut == 0 || (cut == 2 && destination[1] == ':');
    return {destination.substr(0, atRoot ? cut + 1 : cut), destination.substr(cut + 1)};
}

std::wstring TemporaryName() {
    static std::atomic<std::uint64_t> counter{0};
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    std::uint64_t bits = static_cast<std::uint64_t>(now.QuadPart) ^
                         (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 40);
    bits += counter.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B97F4A7C15ull;
    static constexpr wchar_t kDigits[] = L"0123456789abcdefghijklmnopqrstuv";
    std::wstring name = WideFromUtf8(kTemporaryFilePrefix);
    for (int i = 0; i < 12; ++i, bits >>= 5)
        name += kDigits[bits & 31];
    return name;
}

// Returns 0 or the error of the failure.
DWORD CopyBytes(HANDLE from, HANDLE to) {
    std::vector<char> buffer(kBufferSize);
    for (;;) {
        DWORD got = 0;
        if (::ReadFile(from, buffer.data(), kBufferSize, &got, nullptr) == 0)
            return ::GetLastError();
        if (got == 0)
            return 0;
        for (DWORD done = 0; done < got;) {
            DWORD put = 0;
            if (::WriteFile(to, buffer.data() + done, got - done, &put, nullptr) == 0)
                return ::GetLastError();
            if (put == 0)
                return ERROR_WRITE_FAULT;
            done += put;
        }
    }
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, HANDLE other) {
    BY_HANDLE_FILE_INFORMATION b{};
    return ::GetFileInformationByHandle(other, &b) != 0 &&
           a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

CopyResult CopyFileSafely(const std::string& source, const std::string& destination, bool replace) {
    if (source.find('\0') != std::string::npos)
        return Failure(ERROR_FILE_NOT_FOUND, "the stored file is missing");
    if (destination.find('\0') != std::string::npos)
        return Failure(ERROR_INVALID_NAME, "the destination name is not valid");
    if (destination.empty())
        return Failure(ERROR_INVALID_NAME, "the destination has no name");
    const auto [folderPath, name] = SplitDestination(destination);
    if (name.empty() || name == "." || name == "..")
        return Failure(ERROR_ACCESS_DENIED, "the destination is a folder");

    // Others may read and even rename the stored file meanwhile, as the game itself may.
    const Handle in(::CreateFileW(FileApiPath(source).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!in.IsOpen()) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return Failure(error, "the stored file is missing");
        return ReadFailure(error);
    }
    BY_HANDLE_FILE_INFORMATION sourceInfo{};
    if (::GetFileInformationByHandle(in.Get(), &sourceInfo) == 0)
        return ReadFailure(::GetLastError());
    if (sourceInfo.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return Failure(ERROR_ACCESS_DENIED, "the stored file is a folder");
    if (::GetFileType(in.Get()) != FILE_TYPE_DISK)
        return Failure(ERROR_INVALID_PARAMETER, "the stored file is not a regular file");

    // Early answers, so a large file is not copied only to be thrown away. They decide nothing
    // on their own: the rename at the end checks again, atomically.
    const std::wstring wideDestination = FileApiPath(destination);
    const DWORD existing = ::GetFileAttributesW(wideDestination.c_str());
    if (existing != INVALID_FILE_ATTRIBUTES) {
        if (!replace)
            return {CopyOutcome::DestinationExists, 0, ""};
        if (existing & FILE_ATTRIBUTE_DIRECTORY)
            return Failure(ERROR_ACCESS_DENIED, "the destination is a folder");
        // Windows refuses to replace a read-only file, as CopyFileW does; Wine would replace
        // it, so the answer is given here, the same on both.
        if (existing & FILE_ATTRIBUTE_READONLY)
            return Failure(ERROR_ACCESS_DENIED, "the file in the way is read-only");
        const Handle other(::CreateFileW(
            wideDestination.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (other.IsOpen() && SameFile(sourceInfo, other.Get()))
            return Failure(ERROR_INVALID_PARAMETER, "the destination is the stored file itself");
        if (HeldByAnotherProgram(wideDestination))
            return Failure(ERROR_SHARING_VIOLATION);
    }
    const DWORD folderAttributes = ::GetFileAttributesW(FileApiPath(folderPath).c_str());
    if (folderAttributes == INVALID_FILE_ATTRIBUTES ||
        (folderAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return Failure(ERROR_PATH_NOT_FOUND, "the folder does not exist");

    // CREATE_NEW takes a name nobody holds, in one step; DELETE access lets the handle mark the
    // file for deletion and rename it.
    const std::wstring folderPrefix = WideFromUtf8(
        folderPath.back() == '\\' || folderPath.back() == '/' ? folderPath : folderPath + "\\");
    std::wstring temporaryPath;
    HANDLE outHandle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < kTemporaryNameAttempts && outHandle == INVALID_HANDLE_VALUE;
         ++attempt) {
        temporaryPath = LongPathForm(folderPrefix + TemporaryName());
        outHandle =
            ::CreateFileW(temporaryPath.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (outHandle == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
                return WriteFailure(error, folderPath);
        }
    }
    if (outHandle == INVALID_HANDLE_VALUE)
        return Failure(ERROR_FILE_EXISTS, "no free name for a temporary file");
    TemporaryFile out(outHandle, temporaryPath);

    // The size first, so a full disk shows before any byte is copied and the file lies in one
    // piece where the file system can manage it.
    const LARGE_INTEGER size{.LowPart = sourceInfo.nFileSizeLow,
                             .HighPart = static_cast<LONG>(sourceInfo.nFileSizeHigh)};
    if (size.QuadPart > 0) {
        if (::SetFilePointerEx(out.Get(), size, nullptr, FILE_BEGIN) == 0 ||
            ::SetEndOfFile(out.Get()) == 0)
            return Failure(::GetLastError());
        if (::SetFilePointerEx(out.Get(), LARGE_INTEGER{}, nullptr, FILE_BEGIN) == 0)
            return Failure(::GetLastError());
    }
    if (const DWORD error = CopyBytes(in.Get(), out.Get()); error != 0)
        return Failure(error);
    // The stored file may have shrunk while it was read: no stale bytes past its end.
    if (::SetEndOfFile(out.Get()) == 0)
        return Failure(::GetLastError());

    // The copy keeps the stored file's modification time and, once in place, is not hidden.
    FILE_BASIC_INFO basic{};
    basic.LastAccessTime.LowPart = sourceInfo.ftLastAccessTime.dwLowDateTime;
    basic.LastAccessTime.HighPart = static_cast<LONG>(sourceInfo.ftLastAccessTime.dwHighDateTime);
    basic.LastWriteTime.LowPart = sourceInfo.ftLastWriteTime.dwLowDateTime;
    basic.LastWriteTime.HighPart = static_cast<LONG>(sourceInfo.ftLastWriteTime.dwHighDateTime);
    basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (::SetFileInformationByHandle(out.Get(), FileBasicInfo, &basic, sizeof basic) == 0)
        return Failure(::GetLastError());
    // The file it replaces is gone for good: the new bytes reach the disk first.
    if (replace && ::FlushFileBuffers(out.Get()) == 0)
        return Failure(::GetLastError());

    if (const DWORD error = out.MoveTo(wideDestination, replace); error != 0) {
        if (!replace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS))
            return {CopyOutcome::DestinationExists, 0, ""};
        return WriteFailure(error, folderPath, wideDestination);
    }
    return {CopyOutcome::Copied, 0, ""};
}

}  // namespace varnhold
