#pragma once

#include <span>
#include <string>
#include <string_view>

namespace varnhold {

// The extension of a name: from the last "." after the last "/", "\" or ":", the "." included;
// "" when there is none.
std::string ExtensionOf(std::string_view name);

// The content folder a file goes to by its extension ("maps/", "textures/", "music/",
// "sounds/", "system/", with "\" in place of "/" on Windows), or "" when none takes it.
std::string ContentFolderFor(std::string_view name);
// The same folder's name alone ("maps", ...), or "": nothing is allocated, for a caller that
// routes many names.
std::string_view ContentFolderNameFor(std::string_view name);

// The content folders as the game ships them, in the order above: "Maps", "Textures", "Music",
// "Sounds", "System". Routing finds them on disk in any letter case.
std::span<const std::string_view> ShippedContentFolders();

}  // namespace varnhold
