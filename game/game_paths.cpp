/*
 * Turns a path a game's ini writes, relative to its System folder, into the folders it leads to
 * below the game folder, walking it part by part.
 */
#include "game/game_paths.h"

#include <algorithm>

namespace varnhold {

std::optional<std::vector<std::string>> PartsBelowGame(std::string_view relativeToSystem) {
    const std::string_view path = relativeToSystem;
    if (!path.empty() && (path.front() == '/' || path.front() == '\\'))
        return std::nullopt;
    const bool odd = std::any_of(path.begin(), path.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == ':' || c == '*' ||
               c == '?';
    });
    if (odd)
        return std::nullopt;
    // Starting from System lets ".." step up: "../Cache" pops System, then adds Cache, giving
    // {"Cache"}; "../.." finds the list empty and yields nullopt.
    std::vector<std::string> parts = {"System"};
    size_t start = 0;
    // Using <= takes the last part too; "" gives one empty part, leaving {"System"}.
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (parts.empty())
                return std::nullopt;  // out of the game folder
            parts.pop_back();
            continue;
        }
        parts.emplace_back(part);
    }
    return parts;
}

}  // namespace varnhold
