#pragma once

#include <span>
#include <string>
#include <string_view>

#include "game/content_routing.h"

namespace varnhold {

// The extension of a name: from the last "." after the last "/", "\" or ":", the "." included;
// "" when there is none.
std::string ExtensionOf(std::string_view name);

// Unreal Tournament's routing: ".unr" to maps, ".utx" to textures, ".umr" and ".umx" to music,
// ".uax" to sounds, ".u" to system.
const ContentRouting& UnrealTournamentRouting();

// The content folder a file goes to by its extension ("maps/", "textures/", "music/",
// "sounds/", "system/", with "\" in place of "/" on Windows), or "" when none takes it: by
// Unreal Tournament's routing, or by a game's.
std::string ContentFolderFor(std::string_view name);
std::string ContentFolderFor(const ContentRouting& routing, std::string_view name);
// The same folder's name alone ("maps", ...), or "": nothing is allocated, for a caller that
// routes many names.
std::string_view ContentFolderNameFor(std::string_view name);

// Unreal Tournament's content folders as the game ships them, in its routing's order: "Maps",
// "Textures", "Music", "Sounds", "System". Routing finds them on disk in any letter case.
std::span<const std::string_view> ShippedContentFolders();

}  // namespace varnhold
