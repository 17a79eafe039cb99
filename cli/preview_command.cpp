// preview: a picture of each chosen cached package as a PNG file: a map's screenshot at its
// full size, or a contact sheet of another package's textures.
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/cache_catalog.h"
#include "catalog/package_files.h"
#include "cli/commands.h"
#include "cli/package_commands.h"
#include "cli/printable.h"
#include "cli/progress_and_questions.h"
#include "cli/transfer_steps.h"
#include "formats/contact_sheet.h"
#include "formats/files/package_contents_file.h"
#include "formats/png_image.h"
#include "formats/portable_file_name.h"
#include "platform/files/file_system.h"

namespace varnhold {

namespace {

using formats::Picture;
using formats::PictureFault;
using formats::PictureReading;

// A picture, or why a file has none: `why` follows the file's name on standard error ("has no
// screenshot", ": cut short: ...").
struct Preview {
    std::optional<Picture> picture;
    std::string why;
};

Preview Without(std::string why) {
    return {std::nullopt, std::move(why)};
}

Preview FromReading(PictureReading reading) {
    if (reading.fault == PictureFault::None && reading.picture)
        return {std::move(reading.picture), ""};
    return Without(": " + reading.problem);
}

// The map's screenshot, exactly its largest mipmap.
Preview ScreenshotOf(const formats::PackageContentsReader& reader) {
    PictureReading reading = reader.Screenshot();
    // The reader's words follow the file's name: "has no screenshot".
    if (reading.fault == PictureFault::NoPicture)
        return Without(std::string(" ").append(reading.problem.empty() ? "has no screenshot"
                                                                       : reading.problem));
    return FromReading(std::move(reading));
}

// The first textures, each fitted to its cell, in one sheet. A texture in a format not shown
// is left out; damage to the package fails the whole sheet.
Preview ContactSheetOf(const formats::PackageContentsReader& reader,
                       const formats::PackageContents& contents) {
    std::vector<Picture> fitted;
    const formats::SheetLayout layout;
    for (const formats::TextureFacts& texture : contents.textures) {
        if (fitted.size() == formats::kContactSheetLimit)
            break;
        if (!texture.shown)
            continue;
        const PictureReading reading = reader.Texture(texture.exportIndex);
        if (reading.fault == PictureFault::Package)
            return FromReading(reading);
        if (reading.fault == PictureFault::None && reading.picture)
            fitted.push_back(formats::FitPicture(*reading.picture, layout.cell));
    }
    if (fitted.empty())
        return Without(": none of its textures is in a format shown");
    return {formats::ContactSheet(fitted, layout), ""};
}

// The picture of one cached file, read through one open file that must not change meanwhile.
Preview PreviewOf(const CacheEntry& entry, const GameInstall& game) {
    if (FileKindOf(entry.FileName, game.routing) != FileKind::Package)
        return Without(" has no picture: it is not a package");
    std::string error;
    const std::unique_ptr<formats::PackageContentsFile> file =
        formats::PackageContentsFile::Open(std::string(entry.StoredPath), error);
    if (!file)
        return Without(": " + CannotRead("the stored file", error));
    const formats::PackageContentsReader& reader = file->reader();
    if (reader.fault() != formats::PackageFault::None)
        return Without(": " + reader.problem());
    const formats::ContentsReading reading = reader.Summary(formats::kContactSheetLimit);
    if (!reading.contents)
        return Without(": " + reading.problem);
    const formats::PackageContents& contents = *reading.contents;
    Preview preview;
    if (!contents.shown)
        preview = Without(": the objects of package version " +
                          std::to_string(reader.header()->version) + " are not shown");
    else if (contents.map)
        preview = ScreenshotOf(reader);
    else if (contents.textureCount > 0)
        preview = ContactSheetOf(reader, contents);
    else
        preview = Without(" has no picture: it is no map and holds no textures");
    if (preview.picture && !file->Unchanged())
        return Without(": the stored file changed while it was read");
    return preview;
}

// "DM-Deck.png" for "DM-Deck.unr".
std::string PictureName(const CacheEntry& entry) {
    return PackageNameOf(entry.FileName) + ".png";
}

// One cached file's picture written as a PNG file into the folder: Copied, Kept, or Failed
// with the words that follow the file's name on standard error.
TransferResult PreviewOne(const CacheEntry& entry, const GameInstall& game,
                          const FolderNames& folder, const ConfirmReplace& confirm) {
    const auto failed = [](std::string why) {
        return TransferResult{TransferStatus::Failed, std::move(why), ""};
    };
    const Preview preview = PreviewOf(entry, game);
    if (!preview.picture)
        return failed(preview.why);
    const std::string name = PictureName(entry);
    if (!formats::IsPortableFileName(name))
        return failed(": " + name + " is not a plain file name");
    std::string problem;
    const std::optional<std::string> png = formats::EncodePng(*preview.picture, problem);
    if (!png)
        return failed(": " + problem);
    const std::string destination = folder.PathFor(name);
    if (destination.empty())
        return failed(": " + folder.Problem());
    TransferResult result = WriteWholeFile(destination, *png, confirm);
    if (result.status == TransferStatus::Failed)
        result.reason.insert(0, ": ");
    return result;
}

}  // namespace

int RunPreview(const std::optional<std::string>& given, const std::vector<std::string>& names,
               const std::string& target, Overwrite overwrite) {
    const GameInstall game = GameFor(given);
    // No game's cache takes anything, not even a folder.
    if (!target.empty())
        RefuseCacheFolders(target, IncludeTrailingSlash(target), CacheFoldersOfEveryGame(&game));
    const CacheCatalog catalog = ReadGameCatalog(game);
    const Selection selection = SelectPackages(catalog, names);
    bool anyFailed = ReportUnmatched(catalog, selection);
    const std::string folder = MakeFolder(target, "the folder to write the pictures into");

    ProgressLine progress(selection.entries.size());
    const ConfirmReplace confirm = ReplaceAnswer(overwrite, progress);
    FolderNames pictures(folder);
    for (size_t i = 0; i < selection.entries.size(); ++i) {
        const CacheEntry& entry = *selection.entries[i];
        const std::string shown = Printable(entry.FileName);
        progress.Show(i, shown);
        const TransferResult result = PreviewOne(entry, game, pictures, confirm);
        progress.Clear();
        if (result.status == TransferStatus::Failed) {
            // Why a file has no picture goes to standard error, as a name that matches nothing.
            std::cerr << "varnhold-cli: " << shown << Printable(result.reason) << '\n';
            anyFailed = true;
            continue;
        }
        if (result.status == TransferStatus::Cancelled) {
            ReportFile("previewed", shown, result);
            return kExitFailure;  // what was written stays; the rest is not looked at
        }
        pictures.Placed(result.destination);
        ReportFile("previewed", shown, result);
    }
    return anyFailed ? kExitFailure : kExitSuccess;
}

}  // namespace varnhold
