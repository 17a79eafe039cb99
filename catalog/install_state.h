#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "catalog/content_folder.h"
#include "formats/package_header.h"
#include "platform/files/file_system.h"

namespace varnhold {

// What the Install destination of a cached file holds: the one notion of "installed" that
// list, deps and install --with-deps share.
enum class InstallState {
    Same,     // this package (same GUID), or the same bytes for a file that is not a package
    Other,    // another version of the package, or other bytes for a file that is not one
    Damaged,  // no package where this package belongs: a file whose header cannot be read, a
              // folder
    No,       // nothing, or no content folder takes the file
};

// "same", "other", "damaged", "no".
std::string_view InstallStateText(InstallState state);

// The game's content folders, each found and listed at most once however many files are
// looked up, with the same lookup as Install: folder and file without regard to case, the
// exact name first.
class InstallDestinations {
public:
    // Destinations by `routing`, the game's.
    InstallDestinations(const std::string& gameFolder, const ContentRouting& routing);
    // The path of what stands at the Install destination of `fileName`, if anything does.
    std::optional<std::string> Existing(std::string_view fileName);

private:
    struct Folder {
        std::optional<std::string> path;  // ends with "/"; none when the game lacks it
        std::optional<FolderListing> listing;
    };
    Folder& FolderFor(std::string_view name);  // by the content folder's name ("maps")

    std::string gameFolder_;
    ContentRouting routing_;
    std::map<std::string, Folder> folders_;
};

InstallState InstallStateOf(std::string_view fileName, const std::string& storedPath,
                            InstallDestinations& destinations);
// The same for a stored file whose header was read already.
InstallState InstallStateOf(std::string_view fileName, const std::string& storedPath,
                            const formats::PackageReading& cached,
                            InstallDestinations& destinations);

// What `existing`, a file at the Install destination of the stored file at `storedPath` (whose
// header reading is `cached`), is next to it: Same, Other or Damaged.
InstallState StateOfExisting(const std::string& storedPath, const formats::PackageReading& cached,
                             const std::string& existing);

// True when both are regular files with the same bytes.
bool SameFileBytes(const std::string& a, const std::string& b);

}  // namespace varnhold
