// The whole-or-absent writer on Windows: a hidden temporary file beside the destination, which
// takes the destination's name in one step once written; without replacing, that step itself
// refuses a name that is taken. A killed writer leaves nothing (HiddenTemporaryFile).
#include <windows.h>

#include <cerrno>
#include <string>

#include "platform/files/file_copy_target_win.h"
#include "platform/files/file_system.h"
#include "platform/files/long_path_win.h"
#include "platform/files/whole_file_writer.h"
#include "platform/text/wide_text_win.h"

namespace varnhold {

// The hidden temporary file, and the destination as a path the file API takes, kept until Place.
struct WholeFileWriter::System {
    HiddenTemporaryFile temporary;
    std::wstring destination;
};

// On an invalid name or a missing folder, system_ stays null; Write, Seek and Place never reach it
// then, because ok() is already false.
WholeFileWriter::WholeFileWriter(const std::string& destination) {
    const std::string name = NamePart(destination);
    if (destination.find('\0') != std::string::npos || name.empty() || name == "." ||
        name == "..") {
        Fail(EINVAL, "the destination name is not valid");
        return;
    }
    // When the destination is only a name, the folder part is empty and the current folder is
    // used.
    std::string folder = destination.substr(0, destination.size() - name.size());
    if (folder.empty())
        folder = ".\\";
    const DWORD attributes = ::GetFileAttributesW(FileApiPath(folder).c_str());
    // A missing path and a path that is not a folder are both reported as ENOENT.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        Fail(ENOENT, "the folder does not exist");
        return;
    }
    system_ = std::make_unique<System>();
    system_->destination = FileApiPath(destination);
    // Made in the destination's own folder and opened for writing only.
    if (const DWORD error = system_->temporary.Create(WideFromUtf8(folder), GENERIC_WRITE, 0);
        error != 0) {
        // ERROR_FILE_EXISTS gets its own message. Every other code is described by the system, and
        // all of them are mapped to errno.
        Fail(ErrnoForWindowsError(error), error == ERROR_FILE_EXISTS
                                              ? "no free name for a temporary file"
                                              : DescribeWindowsError(error));
    }
}

WholeFileWriter::~WholeFileWriter() = default;

bool WholeFileWriter::WriteHere(const void* bytes, size_t size) {
    const DWORD error = WriteAll(system_->temporary.Get(), bytes, size);
    // Returns true on success. Otherwise Fail records the error and returns false.
    return error == 0 || Fail(ErrnoForWindowsError(error), DescribeWindowsError(error));
}

bool WholeFileWriter::SeekHere(uint64_t offset) {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(offset);
    // SetFilePointerEx returns zero on failure, and GetLastError then gives the cause.
    if (::SetFilePointerEx(system_->temporary.Get(), to, nullptr, FILE_BEGIN) != 0)
        return true;
    const DWORD error = ::GetLastError();
    return Fail(ErrnoForWindowsError(error), DescribeWindowsError(error));
}

CopyResult WholeFileWriter::PlaceHere(bool replace) {
    // Once in place, the file is not hidden.
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    // The new attributes remove the hidden mark as the file takes the destination's name.
    // PlacementResult then turns the system error into the CopyResult that Place expects.
    const DWORD error = system_->temporary.Place(system_->destination, basic, replace);
    return PlacementResult(error, system_->destination, replace);
}

void WholeFileWriter::Drop() {
    // Destroys the temporary file's owner now, not when the writer goes.
    system_.reset();
}

}  // namespace varnhold
