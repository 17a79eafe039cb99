/*
 * Works out each cached file's state by opening its stored file once and sharing that one handle
 * between the purge-day reckoning and the header read. The header then goes both to the package
 * check and to the install comparison. The routing decides whether a file is a package at all, and
 * only packages are read beyond their time.
 */
#include "catalog/cached_file_state.h"

#include "catalog/package_check.h"
#include "formats/files/package_file.h"
#include "game/purge_day.h"
#include "platform/files/random_access_file.h"

namespace varnhold {

CachedFileStates::CachedFileStates(const GameInstall& game)
    : routing_(game.routing),
      purgeCacheDays_(game.purgeCacheDays),
      destinations_(game.folder, game.routing) {}

CachedFileState CachedFileStates::Of(std::string_view fileName, const std::string& storedPath) {
    CachedFileState state;
    std::string error;
    const std::optional<RandomAccessFile> file = RandomAccessFile::Open(storedPath, error);
    const bool package = !routing_.FolderNameFor(fileName).empty();
    // A package that cannot be opened is damaged. Its install state is still asked, with a reading
    // that has no header, so anything at its destination is compared by bytes.
    if (!file) {
        state.damaged = package;
        state.installed =
            InstallStateOf(fileName, storedPath, formats::UnreadablePackage(error), destinations_);
        return state;
    }
    if (purgeCacheDays_)
        state.purgeDay = PurgeDayOf(file->ModifiedAt(), *purgeCacheDays_);
    if (!package)
        return state;  // no content folder takes it: neither installed nor a package
    // The header is read from the handle already open, not by path again.
    const formats::PackageReading reading = formats::ReadPackageHeader(*file);
    state.damaged = !CachedPackageProblem(reading, storedPath).empty();
    state.installed = InstallStateOf(fileName, storedPath, reading, destinations_);
    return state;
}

std::string CachedFileStates::ProblemOf(std::string_view fileName,
                                        const std::string& storedPath) const {
    // Only files a content folder takes are checked as packages; the stored file is read again
    // here by its path.
    if (routing_.FolderNameFor(fileName).empty())
        return "";
    return CachedPackageProblem(formats::ReadPackageFile(storedPath), storedPath);
}

}  // namespace varnhold
