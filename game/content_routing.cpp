#include "game/content_routing.h"

#include <algorithm>

#include "game/game_paths.h"
#include "platform/text/text_case.h"

namespace varnhold {

namespace {

constexpr size_t kMaxExtensionLength = 15;

bool IsExtensionChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// "*.EXT" with a plain extension: the extension with its ".", lower case; "" otherwise.
std::string ExtensionOfPattern(std::string_view pattern) {
    if (pattern.size() < 3 || pattern.substr(0, 2) != "*.")
        return {};
    const std::string_view extension = pattern.substr(1);
    if (extension.size() - 1 > kMaxExtensionLength ||
        !std::all_of(extension.begin() + 1, extension.end(), IsExtensionChar)) {
        return {};
    }
    return AsciiLower(extension);
}

// The folder a Paths line's folder part names directly below the game folder, taken from the
// System folder: "../Maps" is "Maps", "" and "." are "System". "" when it names no such folder.
std::string FolderBelowGame(std::string_view relative) {
    const std::optional<std::vector<std::string>> parts = PartsBelowGame(relative);
    if (!parts || parts->size() != 1)
        return {};  // the game folder itself, deeper than one folder, or no folder of it
    return parts->front();
}

}  // namespace

std::string_view ExtensionIn(std::string_view name) {
    // From the end, once: find_last_of asks memchr once per byte.
    for (size_t i = name.size(); i-- > 0;) {
        const char c = name[i];
        if (c == '.')
            return name.substr(i);
        if (c == '/' || c == '\\' || c == ':')
            return {};  // a "." before this is in a folder's name, not the file's
    }
    return {};
}

ContentRouting::ContentRouting(std::span<const ContentRoute> routes) {
    for (const ContentRoute& route : routes)
        Add(route.extension, route.folder);
}

void ContentRouting::Add(std::string_view extension, std::string_view folder) {
    for (const Route& route : routes_) {
        if (EqualsAsciiNoCase(route.extension, extension))
            return;
    }
    routes_.push_back({AsciiLower(extension), std::string(folder), AsciiLower(folder)});
}

const ContentRouting::Route* ContentRouting::RouteFor(std::string_view fileName) const {
    const std::string_view extension = ExtensionIn(fileName);
    if (extension.empty())
        return nullptr;
    // The extensions are ASCII, so ASCII letters are all that can differ in case.
    for (const Route& route : routes_) {
        if (EqualsAsciiNoCase(extension, route.extension))
            return &route;
    }
    return nullptr;
}

std::string_view ContentRouting::FolderNameFor(std::string_view fileName) const {
    const Route* route = RouteFor(fileName);
    return route ? std::string_view(route->name) : std::string_view();
}

std::string_view ContentRouting::ShippedFolderFor(std::string_view fileName) const {
    const Route* route = RouteFor(fileName);
    return route ? std::string_view(route->folder) : std::string_view();
}

std::vector<std::string_view> ContentRouting::ShippedFolders() const {
    std::vector<std::string_view> folders;
    for (const Route& route : routes_) {
        const bool seen = std::any_of(folders.begin(), folders.end(), [&](std::string_view f) {
            return EqualsAsciiNoCase(f, route.folder);
        });
        if (!seen)
            folders.push_back(route.folder);
    }
    return folders;
}

ContentRouting RoutingFromPaths(const std::vector<std::string_view>& paths,
                                std::span<const ContentRoute> fallback) {
    ContentRouting routing;
    for (size_t i = 0; i < paths.size() && i < kMaxPathsLines; ++i) {
        const std::string_view line = paths[i];
        const size_t cut = line.find_last_of("/\\");
        const std::string_view pattern =
            cut == std::string_view::npos ? line : line.substr(cut + 1);
        const std::string extension = ExtensionOfPattern(pattern);
        if (extension.empty())
            continue;
        const std::string folder =
            FolderBelowGame(cut == std::string_view::npos ? "" : line.substr(0, cut));
        if (!folder.empty())
            routing.Add(extension, folder);
    }
    return routing.Empty() ? ContentRouting(fallback) : routing;
}

}  // namespace varnhold
