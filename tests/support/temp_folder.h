#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varnhold::test {

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes. Path() ends with the system's separator ("/", on Windows "\\").
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    // Path() + relative, written with "/" between its parts, in the system's form (SystemPath).
    std::string operator/(std::string_view relative) const;

private:
    std::string path_;
};

// A path written with "/" between its parts in the system's own form: on Windows each "/"
// becomes "\\", so what a test expects reads as the program writes it.
std::string SystemPath(std::string path);
// The real path of an existing folder, links resolved, with "/" after it.
std::string CanonicalFolder(const std::string& path);

// Writes bytes to a file, creating the folders above it. On Windows these helpers take paths of
// any length.
void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);
void MakeFolders(const std::string& path);
// Makes a file `bytes` long, cut or grown with zeros; a large one takes no time and, where the
// file system can, no room (a sparse file).
void SetFileSize(const std::string& path, long long bytes);
// Sets a file's modification time (seconds since 1970).
void SetModificationTime(const std::string& path, long long seconds);
// The names in a folder, sorted; hidden ones too.
std::string ListFolder(const std::string& path);
// `names` sorted, with one space between them: how ListFolder answers.
std::string SortedNameList(std::vector<std::string> names);

}  // namespace varnhold::test
