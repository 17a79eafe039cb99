// The safe writing of files on Windows: the copy, the whole-or-absent writer and the scratch
// file, each over a HiddenTemporaryFile in the destination's folder. The copy and the writer put
// their bytes there, marked for deletion while written so that a killed run leaves nothing, and
// it then takes the destination's name in one step; without replacing, that step itself refuses
// a name that is taken, so nothing is ever overwritten between a test and the rename. The
// scratch file is such a file that Windows deletes when its one handle closes, the program's end
// included. Windows' errors are told in the words and errno the rest of the program uses.
#include "platform/files/safe_write_win.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/files/file_copy.h"
#include "platform/files/file_system.h"
#include "platform/files/long_path_win.h"
#include "platform/files/scratch_file.h"
#include "platform/files/whole_file_writer.h"
#include "platform/text/wide_text_win.h"

namespace varnhold {

// ---------------------------------------------------------------------------------------------
// Windows' errors

namespace {

// The errno closest to a Windows error, for callers that test the kind of failure.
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
        default:
            return EIO;
    }
}

// A Windows error in plain words, starting with a small letter.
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
        default:
            break;
    }
    return WindowsErrorText(error);
}

}  // namespace

std::string WindowsErrorText(DWORD error) {
    std::string text = std::system_category().message(static_cast<int>(error));
    while (!text.empty() &&
           (text.back() == '\n' || text.back() == '\r' || text.back() == '.' || text.back() == ' '))
        text.pop_back();
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text.empty() ? "error " + std::to_string(error) : text;
}

// ---------------------------------------------------------------------------------------------
// The hidden temporary file

namespace {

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

constexpr int kTemporaryNameAttempts = 100;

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

bool MarkForDeletion(HANDLE file, bool remove) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = remove ? TRUE : FALSE;
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                        sizeof disposition) != 0;
}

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
    FILE_BASIC_INFO attributes = basic;
    if (::SetFileInformationByHandle(handle_.Get(), FileBasicInfo, &attributes,
                                     sizeof attributes) == 0)
        return ::GetLastError();
    // The file it replaces is gone for good: the new bytes reach the disk first.
    if (replace && ::FlushFileBuffers(handle_.Get()) == 0)
        return ::GetLastError();
    if (marked_) {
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
    kept_ = true;
    return 0;
}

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

// True when another program holds the file at `path` (in the file API's form) so that it
// cannot be replaced, as the game does with a package it has loaded.
bool HeldByAnotherProgram(const std::wstring& path) {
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

// Writes all `size` bytes at the handle's position. Returns 0 or the error of the failure.
DWORD WriteAll(HANDLE to, const void* bytes, size_t size) {
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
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

}  // namespace

// ---------------------------------------------------------------------------------------------
// The copy

namespace {

constexpr DWORD kBufferSize = DWORD{1} << 20;

CopyResult Failure(DWORD error, std::string reason) {
    return CopyResult{CopyOutcome::Failed, ErrnoForWindowsError(error), std::move(reason)};
}

CopyResult Failure(DWORD error) {
    return Failure(error, DescribeWindowsError(error));
}

// "Permission denied" alone could be the stored file's or the destination folder's: each
// failure says whose it is.
CopyResult ReadFailure(DWORD error) {
    return Failure(error, "cannot read the stored file: " + DescribeWindowsError(error));
}

// A refusal at the destination itself, which another program holds or which is read-only,
// says so rather than sending the player to the folder's permissions.
CopyResult WriteFailure(DWORD error, const std::string& folderPath,
                        const std::wstring& destination = {}) {
    if (error == ERROR_ACCESS_DENIED && !destination.empty()) {
        if (HeldByAnotherProgram(destination))
            return Failure(ERROR_SHARING_VIOLATION);
        const DWORD attributes = ::GetFileAttributesW(destination.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            return Failure(error, "the file in the way is read-only");
    }
    if (error != ERROR_ACCESS_DENIED)
        return Failure(error);
    return Failure(error, "cannot write into " + FolderNameOf(folderPath) + ": " +
                              DescribeWindowsError(error));
}

// The outcome of HiddenTemporaryFile::Place as the callers report it: a name taken when not
// replacing is DestinationExists; a refusal is told as WriteFailure tells it.
CopyResult PlacementResult(DWORD error, const std::string& folderPath,
                           const std::wstring& destination, bool replace) {
    if (error == 0)
        return {CopyOutcome::Copied, 0, ""};
    if (!replace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS))
        return {CopyOutcome::DestinationExists, 0, ""};
    return WriteFailure(error, folderPath, destination);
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

// Returns 0, ERROR_CANCELLED when `progress` asked to stop, or the error of the failure. With
// `progress`, each step is small enough that even a slow disk or network share (2.5 MB a
// second) writes it within a tenth of a second, so a bar moves and a stop is heard in time.
DWORD CopyBytes(HANDLE from, HANDLE to, std::uint64_t total, const CopyProgress& progress) {
    constexpr DWORD kProgressStep = DWORD{256} << 10;
    const DWORD step = progress ? kProgressStep : kBufferSize;
    std::vector<char> buffer(step);
    std::uint64_t copied = 0;
    for (;;) {
        DWORD got = 0;
        if (::ReadFile(from, buffer.data(), step, &got, nullptr) == 0)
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
        copied += got;
        if (progress && !progress(std::min(copied, total), total))
            return ERROR_CANCELLED;
    }
}

// The stored file as a copy's check reads it: through the copy's own handle, at offsets of its
// own. A read at an offset moves the handle's position too; the copy puts it back before it
// starts.
class OpenSource final : public CopySource {
public:
    OpenSource(HANDLE file, std::uint64_t size) : file_(file), size_(size) {}
    std::uint64_t Size() const override { return size_; }
    long long ReadAt(std::uint64_t offset, char* out, std::size_t length) const override {
        std::size_t done = 0;
        while (done < length) {
            const std::uint64_t at = offset + done;
            OVERLAPPED where{};
            where.Offset = static_cast<DWORD>(at);
            where.OffsetHigh = static_cast<DWORD>(at >> 32);
            const auto want = static_cast<DWORD>(std::min<std::size_t>(length - done, kBufferSize));
            DWORD got = 0;
            if (::ReadFile(file_, out + done, want, &got, &where) == 0) {
                if (::GetLastError() == ERROR_HANDLE_EOF)
                    break;
                return -1;
            }
            if (got == 0)
                break;
            done += got;
        }
        return static_cast<long long>(done);
    }

private:
    HANDLE file_;
    std::uint64_t size_;
};

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, HANDLE other) {
    BY_HANDLE_FILE_INFORMATION b{};
    return ::GetFileInformationByHandle(other, &b) != 0 &&
           a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

CopyResult CopyFileSafely(const std::string& source, const std::string& destination, bool replace,
                          const CopyProgress& progress, const CopyCheck& check) {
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
    const WindowsHandle in(::CreateFileW(
        FileApiPath(source).c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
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
    const LARGE_INTEGER size{.LowPart = sourceInfo.nFileSizeLow,
                             .HighPart = static_cast<LONG>(sourceInfo.nFileSizeHigh)};
    if (check) {
        if (!check(OpenSource(in.Get(), static_cast<std::uint64_t>(size.QuadPart))))
            return {CopyOutcome::Refused, 0, ""};
        if (::SetFilePointerEx(in.Get(), LARGE_INTEGER{}, nullptr, FILE_BEGIN) == 0)
            return ReadFailure(::GetLastError());
    }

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
        const WindowsHandle other(::CreateFileW(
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

    const std::wstring folderPrefix = WideFromUtf8(
        folderPath.back() == '\\' || folderPath.back() == '/' ? folderPath : folderPath + "\\");
    HiddenTemporaryFile out;
    if (const DWORD error = out.Create(folderPrefix, GENERIC_WRITE, FILE_FLAG_SEQUENTIAL_SCAN);
        error != 0) {
        return error == ERROR_FILE_EXISTS ? Failure(error, "no free name for a temporary file")
                                          : WriteFailure(error, folderPath);
    }

    // The size first, so a full disk shows before any byte is copied and the file lies in one
    // piece where the file system can manage it.
    if (size.QuadPart > 0) {
        if (::SetFilePointerEx(out.Get(), size, nullptr, FILE_BEGIN) == 0 ||
            ::SetEndOfFile(out.Get()) == 0)
            return Failure(::GetLastError());
        if (::SetFilePointerEx(out.Get(), LARGE_INTEGER{}, nullptr, FILE_BEGIN) == 0)
            return Failure(::GetLastError());
    }
    const auto total = static_cast<std::uint64_t>(size.QuadPart);
    if (progress && !progress(0, total))
        return {CopyOutcome::Cancelled, ECANCELED, ""};
    if (const DWORD error = CopyBytes(in.Get(), out.Get(), total, progress); error != 0)
        return error == ERROR_CANCELLED ? CopyResult{CopyOutcome::Cancelled, ECANCELED, ""}
                                        : Failure(error);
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
    // A refusal at the last step is the folder's, or that of a program holding the file.
    const CopyResult placed = PlacementResult(out.Place(wideDestination, basic, replace),
                                              folderPath, wideDestination, replace);
    if (progress && placed.outcome == CopyOutcome::Copied)
        progress(total, total);
    return placed;
}

// Windows opens no folder for a copy: each copy goes its own way, as CopyFileSafely.
struct FileCopier::System {};

FileCopier::FileCopier() : system_(std::make_unique<System>()) {}

FileCopier::~FileCopier() = default;

CopyResult FileCopier::Copy(const std::string& source, const std::string& destination, bool replace,
                            const CopyProgress& progress, const CopyCheck& check) {
    return CopyFileSafely(source, destination, replace, progress, check);
}

// ---------------------------------------------------------------------------------------------
// The whole-or-absent writer

struct WholeFileWriter::System {
    HiddenTemporaryFile temporary;
    std::string folder;
    std::wstring destination;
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
    const DWORD attributes = ::GetFileAttributesW(FileApiPath(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        Fail(ENOENT, "the folder does not exist");
        return;
    }
    system_ = std::make_unique<System>();
    system_->folder = folder;
    system_->destination = FileApiPath(destination);
    if (const DWORD error = system_->temporary.Create(WideFromUtf8(folder), GENERIC_WRITE, 0);
        error != 0) {
        Fail(error == ERROR_FILE_EXISTS ? Failure(error, "no free name for a temporary file")
                                        : WriteFailure(error, folder));
    }
}

WholeFileWriter::~WholeFileWriter() = default;

bool WholeFileWriter::WriteHere(const void* bytes, size_t size) {
    const DWORD error = WriteAll(system_->temporary.Get(), bytes, size);
    return error == 0 || Fail(ErrnoForWindowsError(error), DescribeWindowsError(error));
}

bool WholeFileWriter::SeekHere(uint64_t offset) {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (::SetFilePointerEx(system_->temporary.Get(), to, nullptr, FILE_BEGIN) != 0)
        return true;
    const DWORD error = ::GetLastError();
    return Fail(ErrnoForWindowsError(error), DescribeWindowsError(error));
}

CopyResult WholeFileWriter::PlaceHere(bool replace) {
    // Once in place, the file is not hidden.
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    const DWORD error = system_->temporary.Place(system_->destination, basic, replace);
    return PlacementResult(error, system_->folder, system_->destination, replace);
}

void WholeFileWriter::Drop() {
    system_.reset();
}

// ---------------------------------------------------------------------------------------------
// The scratch file

struct ScratchFile::System {
    HiddenTemporaryFile temporary;
};

ScratchFile::ScratchFile(const std::string& folder) {
    const std::string prefix = folder.empty()                                  ? ".\\"
                               : folder.back() == '\\' || folder.back() == '/' ? folder
                                                                               : folder + "\\";
    system_ = std::make_unique<System>();
    if (const DWORD error =
            system_->temporary.Create(WideFromUtf8(prefix), GENERIC_READ | GENERIC_WRITE,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE);
        error != 0) {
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
    return ::SetFilePointerEx(system_->temporary.Get(), LARGE_INTEGER{}, nullptr, FILE_BEGIN) !=
               0 ||
           Fail(DescribeWindowsError(::GetLastError()));
}

long long ScratchFile::ReadHere(void* out, size_t size) {
    const DWORD ask = size > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(size);
    DWORD got = 0;
    if (::ReadFile(system_->temporary.Get(), out, ask, &got, nullptr) == 0) {
        Fail(DescribeWindowsError(::GetLastError()));
        return -1;
    }
    return got;
}

}  // namespace varnhold
