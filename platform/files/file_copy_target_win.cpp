#include "platform/files/file_copy_target_win.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include "platform/files/file_copy.h"
#include "platform/text/wide_text_win.h"

namespace varnhold {

namespace {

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

}  // namespace

DWORD HiddenTemporaryFile::Create(const std::wstring& folderPrefix, DWORD access, DWORD flags,
                                  WindowsHandle& handle) {
    // CREATE_NEW takes a name nobody holds, in one step.
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        std::wstring path = folderPrefix + TemporaryName();
        const HANDLE made = ::CreateFileW(path.c_str(), access, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_HIDDEN | flags, nullptr);
        if (made != INVALID_HANDLE_VALUE) {
            handle.Reset(made);
            path_ = std::move(path);
            return 0;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return error;
    }
    return ERROR_FILE_EXISTS;
}

CopyResult PlaceHiddenFile(WindowsHandle& handle, HiddenTemporaryFile& temporary,
                           const std::wstring& destination, const FILE_BASIC_INFO& basic,
                           bool replace) {
    const auto failure = [](DWORD error) {
        return CopyResult{CopyOutcome::Failed, ErrnoForWindowsError(error),
                          DescribeWindowsError(error)};
    };
    FILE_BASIC_INFO attributes = basic;
    if (::SetFileInformationByHandle(handle.Get(), FileBasicInfo, &attributes, sizeof attributes) ==
        0)
        return failure(::GetLastError());
    if (const DWORD error = handle.Close(); error != 0)
        return failure(error);
    const DWORD flags = replace ? MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH : 0;
    if (::MoveFileExW(temporary.Path(), destination.c_str(), flags) == 0) {
        const DWORD error = ::GetLastError();
        if (!replace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS))
            return {CopyOutcome::DestinationExists, 0, ""};
        return failure(error);
    }
    temporary.Keep();
    return {CopyOutcome::Copied, 0, ""};
}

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

std::string DescribeWindowsError(DWORD error) {
    switch (error) {
        case ERROR_ACCESS_DENIED:
            return "permission denied";
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return "the file is in use by another program";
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

std::string WindowsErrorText(DWORD error) {
    std::string text = std::system_category().message(static_cast<int>(error));
    while (!text.empty() &&
           (text.back() == '\n' || text.back() == '\r' || text.back() == '.' || text.back() == ' '))
        text.pop_back();
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text.empty() ? "error " + std::to_string(error) : text;
}

}  // namespace varnhold
