/*
 * Thin string-returning wrappers over the extension and routing lookups; a folder gets the
 * platform separator only when one takes the name.
 */
#include "catalog/content_folder.h"

#include "platform/files/file_system.h"

namespace varnhold {

std::string ExtensionOf(std::string_view name) {
    return std::string(ExtensionIn(name));
}

std::string ContentFolderFor(const ContentRouting& routing, std::string_view name) {
    const std::string_view folder = routing.FolderNameFor(name);
    return folder.empty() ? std::string() : std::string(folder) + kPathSeparator;
}

}  // namespace varnhold
