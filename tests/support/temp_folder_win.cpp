// The test folders on Windows: names go through the wide API, so tests can use any name, and
// through the \\?\ form where a path is long, so tests can make paths of any length.
#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "platform/files/long_path_win.h"
#include "platform/text/wide_text_win.h"
#include "tests/support/temp_folder.h"

namespace varnhold::test {

namespace {

// Owns one Win32 handle and closes it on destruction. Copying is deleted so the handle is closed
// once. Only INVALID_HANDLE_VALUE counts as no handle, which is what CreateFileW returns on
// failure.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (handle_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE Get() const { return handle_; }
    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// Keeps at least three characters, so "C:\" keeps its backslash, while "C:\tmp\\" becomes
// "C:\tmp".
std::string WithoutTrailingSeparator(std::string path) {
    while (path.size() > 3 && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();
    return path;
}

// The names in a folder with their attributes, "." and ".." left out.
std::vector<WIN32_FIND_DATAW> Entries(const std::string& folder) {
    std::vector<WIN32_FIND_DATAW> entries;
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        ::FindFirstFileExW(FileApiPath(WithoutTrailingSeparator(folder) + "\\*").c_str(),
                           FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot list " + folder);
    // A do-while is used because FindFirstFileExW has already filled `found` with the first entry.
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..")
            entries.push_back(found);
    } while (::FindNextFileW(search, &found) != 0);
    ::FindClose(search);
    return entries;
}

// Removes a folder and everything in it, read-only files too; a link is removed, never followed.
void RemoveTree(const std::string& folder) {
    std::vector<WIN32_FIND_DATAW> entries;
    try {
        // A folder that cannot be listed is not an error here; only the final RemoveDirectoryW is
        // tried on it.
        entries = Entries(folder);
    } catch (const std::runtime_error&) {
    }
    for (const WIN32_FIND_DATAW& entry : entries) {
        const std::string path =
            WithoutTrailingSeparator(folder) + "\\" + Utf8FromWide(entry.cFileName);
        const std::wstring wide = FileApiPath(path);
        ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            ::DeleteFileW(wide.c_str());
        } else {
            // A junction or directory link carries the reparse-point flag, so only the link is
            // removed and nothing in its target is touched.
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
                RemoveTree(path);
            ::RemoveDirectoryW(wide.c_str());
        }
    }
    ::RemoveDirectoryW(FileApiPath(WithoutTrailingSeparator(folder)).c_str());
}

}  // namespace

// Each name uses the process id plus the tick count plus the attempt number, with up to 100 tries.
// CreateDirectoryW fails on an existing name, so a folder that is already there is never reused.
TempFolder::TempFolder() {
    wchar_t base[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, base);
    // GetTempPathW returns the needed size when the buffer is too small, so a result above
    // MAX_PATH means the path did not fit. Its path ends with a backslash, so the name is appended
    // straight after it.
    if (length == 0 || length > MAX_PATH)
        throw std::runtime_error("no temporary folder");
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = Utf8FromWide(std::wstring_view(base, length)) +
                                      "varnhold-test-" + std::to_string(::GetCurrentProcessId()) +
                                      "-" + std::to_string(::GetTickCount64() + attempt);
        if (::CreateDirectoryW(FileApiPath(candidate).c_str(), nullptr) != 0) {
            path_ = candidate + "\\";
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempFolder::~TempFolder() {
    RemoveTree(path_);
}

void MakeFolders(const std::string& path) {
    // Each folder from the first below the root ("C:\" or "\\server\share\") down.
    const std::string whole = WithoutTrailingSeparator(SystemPath(path));
    // For "C:\a\b" start is 2, the first backslash. For "\\server\share\a" it is 14, the backslash
    // after "share", so the server and share are never created.
    size_t start = whole.starts_with("\\\\") ? whole.find('\\', whole.find('\\', 2) + 1) : 2;
    // Each pass makes the prefix up to the next backslash. When find gives npos, substr takes the
    // whole path and the loop ends, so "C:\a\b" makes "C:\a" and then "C:\a\b".
    for (size_t cut = whole.find('\\', start + 1);; cut = whole.find('\\', cut + 1)) {
        const std::string folder = whole.substr(0, cut);
        if (::CreateDirectoryW(FileApiPath(folder).c_str(), nullptr) == 0 &&
            ::GetLastError() != ERROR_ALREADY_EXISTS)
            throw std::runtime_error("cannot make " + folder);
        if (cut == std::string::npos)
            return;
    }
}

void WriteFile(const std::string& path, std::string_view bytes) {
    const std::string whole = SystemPath(path);
    // The cut > 2 test skips a file directly under a drive root, such as "C:\f", which needs no
    // folders made.
    if (const size_t cut = whole.find_last_of('\\'); cut != std::string::npos && cut > 2)
        MakeFolders(whole.substr(0, cut));
    const Handle file(::CreateFileW(FileApiPath(whole).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen())
        throw std::runtime_error("cannot write " + path);
    for (size_t done = 0; done < bytes.size();) {
        // WriteFile takes a DWORD count, so the bytes go out in pieces of at most 1 GiB. A short
        // write resumes where it stopped, and a zero-byte write throws, so the loop cannot spin.
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 30));
        DWORD written = 0;
        if (::WriteFile(file.Get(), bytes.data() + done, piece, &written, nullptr) == 0 ||
            written == 0)
            throw std::runtime_error("cannot write " + path);
        done += written;
    }
}

std::string ReadFile(const std::string& path) {
    const Handle file(::CreateFileW(FileApiPath(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen())
        throw std::runtime_error("cannot read " + path);
    std::string text;
    char buffer[1 << 16];
    // A successful read of zero bytes marks the end of the file and ends the loop.
    for (DWORD got = 0; ::ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr) != 0 && got;)
        text.append(buffer, got);
    return text;
}

void SetFileSize(const std::string& path, long long bytes) {
    const Handle file(::CreateFileW(FileApiPath(path).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    size.QuadPart = bytes;
    // The IsOpen check comes first, so a failed open never reaches the handle calls. SetEndOfFile
    // cuts the file, or grows it, at the offset the pointer was moved to.
    if (!file.IsOpen() || ::SetFilePointerEx(file.Get(), size, nullptr, FILE_BEGIN) == 0 ||
        ::SetEndOfFile(file.Get()) == 0)
        throw std::runtime_error("cannot set the size of " + path);
}

void SetModificationTime(const std::string& path, long long seconds) {
    // FILE_FLAG_BACKUP_SEMANTICS lets CreateFileW open folders as well as files. SetFileTime needs
    // only FILE_WRITE_ATTRIBUTES.
    const Handle file(::CreateFileW(FileApiPath(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.IsOpen())
        throw std::runtime_error("cannot open " + path);
    // FILETIME counts 100 ns steps from 1601; 1970 is 11644473600 seconds later.
    const unsigned long long ticks =
        static_cast<unsigned long long>(seconds + 11644473600LL) * 10000000ULL;
    // For seconds = 0 the value is 116444736000000000 ticks, split into its low and high 32 bits.
    const FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    // The last-access and last-write times are set, and the creation time (nullptr) is left as it
    // is.
    if (::SetFileTime(file.Get(), nullptr, &time, &time) == 0)
        throw std::runtime_error("cannot set the time of " + path);
}

std::string ListFolder(const std::string& path) {
    std::vector<std::string> names;
    for (const WIN32_FIND_DATAW& entry : Entries(path))
        names.push_back(Utf8FromWide(entry.cFileName));
    return SortedNameList(std::move(names));
}

}  // namespace varnhold::test
