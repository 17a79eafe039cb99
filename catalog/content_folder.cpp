#include "catalog/content_folder.h"

#include <vector>

#include "platform/files/file_system.h"

namespace varnhold {

std::string ExtensionOf(std::string_view name) {
    return std::string(ExtensionIn(name));
}

const ContentRouting& UnrealTournamentRouting() {
    static const ContentRouting routing(UnrealTournament().routes);
    return routing;
}

std::string_view ContentFolderNameFor(std::string_view name) {
    return UnrealTournamentRouting().FolderNameFor(name);
}

std::string ContentFolderFor(const ContentRouting& routing, std::string_view name) {
    const std::string_view folder = routing.FolderNameFor(name);
    return folder.empty() ? std::string() : std::string(folder) + kPathSeparator;
}

std::string ContentFolderFor(std::string_view name) {
    return ContentFolderFor(UnrealTournamentRouting(), name);
}

std::span<const std::string_view> ShippedContentFolders() {
    static const std::vector<std::string_view> folders = UnrealTournamentRouting().ShippedFolders();
    return folders;
}

}  // namespace varnhold
