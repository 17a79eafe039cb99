#pragma once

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

}  // namespace varnhold
