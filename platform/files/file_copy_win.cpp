// The safe copy on Windows: the bytes go into a hidden temporary file beside the destination,
// which then takes the destination's name in one step (HiddenTemporaryFile: marked for deletion
// while written, so a killed copy leaves nothing). Without replacing, that step fails when the
// name is taken, so nothing is ever overwritten between a test and the rename.
#include "platform/files/file_copy.h"

#include <windows.h>

#include <utility>
#include <vector>

#include "platform/files/file_copy_target_win.h"
#include "platform/files/file_system.h"
#include "platform/files/long_path_win.h"
#include "platform/text/wide_text_win.h"

namespace varnhold {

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

// A refusal at the destination itself, which another program holds, says so rather than
// sending the player to the folder's permissions.
CopyResult WriteFailure(DWORD error, const std::string& folderPath,
                        const std::wstring& destination = {}) {
    if (error == ERROR_ACCESS_DENIED && !destination.empty() && HeldByAnotherProgram(destination))
        return Failure(ERROR_SHARING_VIOLATION);
    if (error != ERROR_ACCESS_DENIED)
        return Failure(error);
    return Failure(error, "cannot write into " + FolderNameOf(folderPath) + ": " +
                              DescribeWindowsError(error));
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
    if (const DWORD error = out.Place(wideDestination, basic, replace); error != 0) {
        if (!replace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS))
            return {CopyOutcome::DestinationExists, 0, ""};
        // A refusal at the last step is the folder's, or that of a program holding the file.
        return WriteFailure(error, folderPath, wideDestination);
    }
    return {CopyOutcome::Copied, 0, ""};
}

}  // namespace varnhold
