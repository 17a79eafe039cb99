#include "catalog/content_folder.h"

#include <array>
#include <utility>

#include "platform/files/file_system.h"
#include "platform/text/text_case.h"

namespace varnhold {

namespace {

// The folders as the game ships them, and the same names as routing gives them (and Export
// creates them): lower case.
constexpr std::array<std::string_view, 5> kShippedFolders = {"Maps", "Textures", "Music", "Sounds",
                                                             "System"};
constexpr std::array<std::string_view, 5> kFolderNames = {"maps", "textures", "music", "sounds",
                                                          "system"};

// First matching row wins. ".umx" is what the game's music packages are really called;
// ".umr" stays for anything that relies on it.
constexpr std::array<std::pair<std::string_view, size_t>, 6> kContentFolders{{
    {".unr", 0},
    {".utx", 1},
    {".umr", 2},
    {".umx", 2},
    {".uax", 3},
    {".u", 4},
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
            return kFolderNames[folder];
    }
    return {};
}

std::span<const std::string_view> ShippedContentFolders() {
    return kShippedFolders;
}

std::string ContentFolderFor(std::string_view name) {
    const std::string_view folder = ContentFolderNameFor(name);
    return folder.empty() ? std::string() : std::string(folder) + kPathSeparator;
}

}  // namespace varnhold
