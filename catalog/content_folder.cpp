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

std::string ContentFolderFor(std::string_view name) {
    const std::string extension = AsciiLower(ExtensionOf(name));
    for (const auto& [ext, folder] : kContentFolders) {
        if (extension == ext)
            return std::string(folder) + kPathSeparator;
    }
    return "";
}

}  // namespace varnhold
