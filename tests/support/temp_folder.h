#pragma once

#include <string>
#include <string_view>

namespace varnhold::test {

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes. Path() ends with "/".
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    // Path() + relative.
    std::string operator/(std::string_view relative) const;

private:
    std::string path_;
};

// Writes bytes to a file, creating the folders above it.
void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);
void MakeFolders(const std::string& path);
// Sets a file's modification time (seconds since 1970).
void SetModificationTime(const std::string& path, long long seconds);
// The names in a folder, sorted; hidden ones too.
std::string ListFolder(const std::string& path);

}  // namespace varnhold::test
