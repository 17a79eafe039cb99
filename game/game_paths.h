#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnhold {

// A path a game's ini writes, relative to its System folder as the game takes it ("../Cache",
// "..\Maps"), as the folders it leads to below the game folder: {"Cache"}, {"Maps"}; "" and "."
// are {"System"}. "/" and "\" both separate; empty and "." parts are passed over, ".." steps
// up. nullopt when it is absolute, names a drive, leads out of the game folder, or holds a
// control character, "*" or "?".
std::optional<std::vector<std::string>> PartsBelowGame(std::string_view relativeToSystem);

}  // namespace varnhold
