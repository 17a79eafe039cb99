#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "catalog/content_folder.h"
#include "catalog/install_state.h"

namespace varnhold {

// The extensions of the files that hold packages: those the game's content folders take
// (for Unreal Tournament ".unr", ".utx", ".umr", ".umx", ".uax", ".u"), compared without regard
// to ASCII case.
bool HasPackageExtension(std::string_view fileName, const ContentRouting& routing);

// What a cached file is by its extension, compared without regard to ASCII case.
enum class FileKind {
    Package,  // an extension the game's routing names, or another of the engine's package kinds
              // (those of any game of the family: ".usx" in Unreal Tournament's cache too)
    Text,     // the localization files (".int" and its translations ".det", ".frt", ...) and
              // readmes (".txt"), which the games download with the packages
    Other,    // anything else
};
FileKind FileKindOf(std::string_view fileName, const ContentRouting& routing);

// The package a file holds is named by its file name without the extension: "CTF-Face" for
// "CTF-Face.unr".
std::string PackageNameOf(std::string_view fileName);

// The packages the game has: files with a package extension in the content folders its routing
// names (each found without regard to case; for Unreal Tournament Maps, Textures, Music,
// Sounds, System), its stock packages such as Core among them. Each folder is listed once, when
// the object is made.
class InstalledPackages {
public:
    InstalledPackages(const std::string& gameFolder, const ContentRouting& routing);
    // The path of the file holding `package` (matched without regard to case), if any. Where
    // several do, the first content folder in the routing's order wins, then the smallest name.
    std::optional<std::string> Find(std::string_view package) const;

    // What the game holds of a cached file's package: what stands at the file's Install
    // destination, as InstallStateOf tells it, and its path when anything does.
    struct Copy {
        InstallState state = InstallState::No;
        std::optional<std::string> path;
    };
    Copy CopyOf(std::string_view fileName, const std::string& storedPath) const;

private:
    std::unordered_map<std::string, std::string> byFoldedName_;
    mutable InstallDestinations destinations_;  // each folder listed once, when first asked
};

}  // namespace varnhold
