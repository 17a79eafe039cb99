#include "content_folder.h"

#include <array>
#include <utility>

#include "file_system.h"
#include "text_case.h"

namespace varnhold {

namespace {

// First matching row wins. ".umx" is what the game's music packages are really called;
// ".umr" stays for anything that relies on it.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kContentFolders{{
    {".unr", "maps"},
    {".utx", "textures"},
    {".umr", "music"},
    {".umx", "music"},
    {".uax", "sounds"},
    {".u", "system"},
}};

// The table's extensions are ASCII, so ASCII letters are all that can differ in case.
bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] + 32) : a[i];
        if (x != b[i])
            return false;
    }
    return true;
}

}  // namespace

std::string ExtensionOf(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return "";
    const size_t separator = name.find_last_of("/\\:");
    if (separator != std::string_view::npos && separator > dot)
        return "";
    return std::string(name.substr(dot));
}

std::string_view ContentFolderNameFor(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    const std::string_view extension = name.substr(dot);
    if (extension.find_first_of("/\\:") != std::string_view::npos)
        return {};  // the "." is in a folder's name, not the file's
    for (const auto& [ext, folder] : kContentFolders) {
        if (EqualsAsciiNoCase(extension, ext))
            return folder;
    }
    return {};
}

std::string ContentFolderFor(std::string_view name) {
    const std::string_view folder = ContentFolderNameFor(name);
    return folder.empty() ? std::string() : std::string(folder) + kPathSeparator;
}

}  // namespace varnhold
