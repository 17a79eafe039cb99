#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_family.h"

namespace varnhold {

// The extension of a name: from the last "." after the last "/", "\" or ":", the "." included;
// "" when there is none.
std::string_view ExtensionIn(std::string_view name);

// Which content folder takes each kind of file, by the file name's extension compared without
// regard to ASCII case; the first route of an extension wins. Folders are single names below
// the game folder.
class ContentRouting {
public:
    ContentRouting() = default;  // takes nothing
    explicit ContentRouting(std::span<const ContentRoute> routes);

    // Adds a route unless the extension has one already. `folder` as the game ships it.
    void Add(std::string_view extension, std::string_view folder);

    // The content folder's name in lower case ("maps", as Export makes it and Install finds it
    // in any case), or "" when none takes the file. Allocates nothing.
    std::string_view FolderNameFor(std::string_view fileName) const;
    // The same folder as the game ships it ("Maps"), or "".
    std::string_view ShippedFolderFor(std::string_view fileName) const;
    // Every content folder as shipped, each once, in the order of the routes.
    std::vector<std::string_view> ShippedFolders() const;
    bool Empty() const { return routes_.empty(); }

private:
    struct Route {
        std::string extension;  // lower case, with its "."
        std::string folder;     // as shipped
        std::string name;       // lower case
    };
    const Route* RouteFor(std::string_view fileName) const;
    std::vector<Route> routes_;
};

// At most this many Paths lines of an ini are read; a real one has about ten.
inline constexpr size_t kMaxPathsLines = 256;

// The routing a game's ini gives in its [Core.System] "Paths" lines ("../Maps/*.ut2"), each
// relative to the game's System folder: the first line that names an extension wins. A line is
// used only when it is a folder directly below the game folder ("../Maps", or "." for System
// itself) followed by "*.EXT" with a plain extension: a line without an extension, with "*.*",
// wildcards or odd characters in the extension, an absolute path, a path that leads out of the
// game folder or deeper into it is passed over. Where no line can be used, the routes given.
ContentRouting RoutingFromPaths(const std::vector<std::string_view>& paths,
                                std::span<const ContentRoute> fallback);

}  // namespace varnhold
