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

// ExtensionOf as a view into `name`.
std::string_view ExtensionIn(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    const size_t separator = name.find_last_of("/\\:");
    if (separator != std::string_view::npos && separator > dot)
        return {};  // the "." is in a folder's name, not the file's
    return name.substr(dot);
}

}  // namespace

std::string ExtensionOf(std::string_view name) {
    return std::string(ExtensionIn(name));
}

std::string_view ContentFolderNameFor(std::string_view name) {
    const std::string_view extension = ExtensionIn(name);
    // The table's extensions are ASCII, so ASCII letters are all that can differ in case.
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
