#pragma once

#include <string>
#include <string_view>

#include "game/content_routing.h"

namespace varnhold {

// The extension of a name: from the last "." after the last "/", "\" or ":", the "." included;
// "" when there is none.
std::string ExtensionOf(std::string_view name);

// The content folder a file goes to by its extension under a game's routing ("maps/",
// "textures/", "music/", "sounds/", "system/" for Unreal Tournament, with "\" in place of "/"
// on Windows), or "" when none takes it.
std::string ContentFolderFor(const ContentRouting& routing, std::string_view name);

}  // namespace varnhold
