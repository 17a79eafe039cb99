/*
 * Turns a stored cache file into what the window shows: a tip's facts and picture, and the details
 * window's labelled lines and full picture. Both readers open the file as a PackageContentsFile,
 * take a summary from its reader and build images through ImageOf, FitWithin and Sheet. Each ends
 * by checking Unchanged: a tip is dropped whole, and a details picture cleared, when the file
 * changed while it was read. The details reader also reads the cache catalog for the file's state,
 * purge day and the packages it needs.
 */
#include "ui/file_contents.h"

#include <QPainter>
#include <algorithm>
#include <cstring>
#include <memory>

#include "catalog/cache_catalog.h"
#include "catalog/cached_file_state.h"
#include "catalog/package_dependencies.h"
#include "catalog/package_files.h"
#include "formats/files/package_contents_file.h"
#include "game/cache_folder.h"
#include "game/purge_day.h"
#include "platform/files/random_access_file.h"
#include "platform/text/printable_text.h"
#include "platform/time/calendar_day.h"
#include "ui/file_list_model.h"

namespace varnhold {

namespace {

// A details window's sheet of a package's textures: the first ones, each within a cell, in
// rows of a few.
constexpr int kSheetTextures = 64;
// Cells are kSheetSide pixels square; a full row of 8 with gaps of 2 is 8*128 + 7*2 = 1038 pixels
// wide.
constexpr int kSheetSide = 128;
constexpr int kSheetColumns = 8;
constexpr int kCellGap = 2;

QImage FitWithin(const QImage& image, int side) {
    // Images already within the box come back unscaled; only larger ones shrink, keeping their
    // aspect ratio, so 300x150 at side 128 becomes 128x64.
    if (image.width() <= side && image.height() <= side)
        return image;
    return image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// The first `limit` textures of the package whose pictures decode, each within `side` pixels.
std::vector<QImage> FirstTextures(const formats::PackageContentsReader& reader,
                                  const std::vector<formats::TextureFacts>& textures, int limit,
                                  int side) {
    std::vector<QImage> images;
    for (const formats::TextureFacts& texture : textures) {
        // The limit counts images that decoded, not textures visited, so hidden or undecodable
        // textures do not use up a slot.
        if (static_cast<int>(images.size()) >= limit)
            break;
        if (!texture.shown)
            continue;
        const formats::PictureReading reading = reader.Texture(texture.exportIndex);
        if (reading.picture)
            images.push_back(FitWithin(ImageOf(*reading.picture), side));
    }
    return images;
}

// The images in cells of `side` pixels, `columns` to a row, each centred in its cell.
QImage Sheet(const std::vector<QImage>& images, int columns, int side) {
    if (images.empty())
        return {};
    const int count = static_cast<int>(images.size());
    // across is fewer than columns only when there are fewer images; down rounds up, so 10 images
    // in 8 columns give 8 across and 2 down.
    const int across = std::min(columns, count);
    const int down = (count + columns - 1) / columns;
    // Gaps lie only between cells: two cells of 64 make a sheet 64*2 + 2 = 130 pixels wide.
    QImage sheet(across * side + (across - 1) * kCellGap, down * side + (down - 1) * kCellGap,
                 QImage::Format_RGBA8888);
    // Transparent fill keeps clear whatever narrower images leave uncovered and the empty tail of
    // the last row.
    sheet.fill(Qt::transparent);
    QPainter painter(&sheet);
    for (int i = 0; i < count; ++i) {
        const QImage& image = images[static_cast<size_t>(i)];
        // The cell's origin from column and row, plus half the spare space, centres the image: a
        // 64x32 image in a 64-pixel cell sits 16 pixels down.
        const int x = (i % columns) * (side + kCellGap) + (side - image.width()) / 2;
        const int y = (i / columns) * (side + kCellGap) + (side - image.height()) / 2;
        painter.drawImage(x, y, image);
    }
    return sheet;
}

QString OrNone(const std::optional<std::string>& text) {
    // An absent value shows as the word none rather than an empty line.
    return text ? ShownText(*text) : QStringLiteral("none");
}

// The packages the cached file needs, one a line, and where each is; as deps finds them.
QString NeedsOf(const GameInstall& game, const std::string& fileName,
                const std::string& storedPath) {
    // The whole catalog is read on each call; the entry must match both the file name and the
    // stored path.
    const CacheCatalog catalog = ReadCacheCatalog(CacheIndexOf(game.cacheFolder), game.cacheFolder,
                                                  StoredFileNamingOf(game));
    const auto entry = std::find_if(catalog.begin(), catalog.end(), [&](const CacheEntry& e) {
        return e.FileName == fileName && e.StoredPath == storedPath;
    });
    if (entry == catalog.end())
        return QStringLiteral("not known: the cache's index no longer lists the file");
    const PackageNeeds result = FindPackageNeeds(
        catalog, {&*entry}, InstalledPackages(game.folder, game.routing), game.routing);
    // When any package could not be read, only the first problem is shown and no needs are listed.
    if (!result.unread.empty())
        return "not known: " + ShownText(result.unread.front().problem);
    QStringList lines;
    for (const PackageNeed& need : result.needs)
        lines << ShownText(need.package) + ": " + PackageSourceText(need.found);
    return lines.isEmpty() ? QStringLiteral("none") : lines.join('\n');
}

}  // namespace

QString ShownText(std::string_view text) {
    return QString::fromStdString(PrintableText(text));
}

QImage ImageOf(const formats::Picture& picture) {
    const int width = static_cast<int>(picture.width);
    const int height = static_cast<int>(picture.height);
    // The buffer must hold 4 bytes for every pixel, computed in size_t: a 2x3 picture needs at
    // least 24 bytes, and a shorter buffer or zero side gives a null image instead of a read past
    // its end.
    if (width <= 0 || height <= 0 ||
        picture.rgba.size() < size_t{4} * picture.width * picture.height)
        return {};
    QImage image(width, height, QImage::Format_RGBA8888);
    if (image.isNull())
        return {};  // no memory for it
    // Row y starts 4*width*y bytes into the picture's packed buffer and fills one scan line.
    for (int y = 0; y < height; ++y) {
        std::memcpy(image.scanLine(y), picture.rgba.data() + size_t{4} * picture.width * y,
                    size_t{4} * picture.width);
    }
    return image;
}

ShownContents ReadTipContents(const std::string& storedPath) {
    std::string error;
    const std::unique_ptr<formats::PackageContentsFile> file =
        formats::PackageContentsFile::Open(storedPath, error);
    if (!file)
        return {};
    const formats::PackageContentsReader& reader = file->reader();
    // Asking for twice the strip's textures gives FirstTextures spares to fall back on when some
    // are hidden or fail to decode.
    const formats::ContentsReading reading = reader.Summary(kTipStripTextures * 2);
    if (!reading.contents)
        return {};
    ShownContents shown;
    // A map shows its facts and screenshot; any other package gets a texture strip, which Sheet
    // leaves null when none decode.
    if (const auto& map = reading.contents->map) {
        if (map->title)
            shown.facts << "Title: " + QString::fromStdString(*map->title);
        if (map->author)
            shown.facts << "Author: " + QString::fromStdString(*map->author);
        if (map->players)
            shown.facts << "Players: " + QString::fromStdString(*map->players);
        if (map->screenshot) {
            const formats::PictureReading screenshot = reader.Screenshot();
            if (screenshot.picture) {
                const QImage image = ImageOf(*screenshot.picture);
                // Only wider screenshots are scaled, keeping aspect ratio: 512x384 becomes
                // 256x192.
                shown.picture =
                    image.width() > kTipPictureWidth
                        ? image.scaledToWidth(kTipPictureWidth, Qt::SmoothTransformation)
                        : image;
            }
        }
    } else {
        const std::vector<QImage> textures =
            FirstTextures(reader, reading.contents->textures, kTipStripTextures, kTipStripSide);
        // Using kTipStripTextures as the column count keeps the strip to one row, since
        // FirstTextures returns at most that many images.
        shown.picture = Sheet(textures, kTipStripTextures, kTipStripSide);
    }
    // Bytes read while another program wrote are of neither version.
    if (!file->Unchanged())
        return {};
    return shown;
}

DetailsContents ReadFileDetails(const GameInstall& game, const std::string& fileName,
                                const std::string& storedPath, bool withPicture) {
    DetailsContents details;
    auto add = [&](const char* label, const QString& value) {
        details.lines.push_back({QString::fromUtf8(label), value});
    };
    const bool package = FileKindOf(fileName, game.routing) == FileKind::Package;
    std::string error;
    const std::unique_ptr<formats::PackageContentsFile> file =
        package ? formats::PackageContentsFile::Open(storedPath, error) : nullptr;
    // The reader is used only when the package parsed without fault; a damaged file is still kept
    // open so its problem can be shown below.
    const formats::PackageContentsReader* reader =
        file && file->reader().fault() == formats::PackageFault::None ? &file->reader() : nullptr;
    const formats::ContentsReading contents =
        reader ? reader->Summary(formats::kTextureListLimit) : formats::ContentsReading();

    // A map lists each fact, with none for absent ones; a non-map package shows only its texture
    // count, and nothing here when it has no textures.
    if (contents.contents && contents.contents->map) {
        const formats::MapFacts& map = *contents.contents->map;
        add("Title", OrNone(map.title));
        add("Author", OrNone(map.author));
        add("Players", OrNone(map.players));
        add("Game type", OrNone(map.gameType));
        if (map.enterText)
            add("Enter text", ShownText(*map.enterText));
        add("Screenshot", map.screenshot ? QString::number(map.screenshot->width) + "x" +
                                               QString::number(map.screenshot->height) + " " +
                                               ShownText(map.screenshot->format)
                                         : QStringLiteral("none"));
        // reader is not null here, because contents came from it.
        if (withPicture && map.screenshot) {
            const formats::PictureReading screenshot = reader->Screenshot();
            if (screenshot.picture)
                details.picture = ImageOf(*screenshot.picture);
        }
    } else if (contents.contents && contents.contents->textureCount > 0) {
        add("Textures", QString::number(contents.contents->textureCount));
        if (withPicture) {
            details.picture = Sheet(
                FirstTextures(*reader, contents.contents->textures, kSheetTextures, kSheetSide),
                kSheetColumns, kSheetSide);
        }
    }

    // The size line is left out when the file cannot be opened.
    if (const auto opened = RandomAccessFile::Open(storedPath, error))
        add("Size", QString::number(opened->Size()) + " bytes");
    add("Stored file", ShownText(storedPath));
    // Exactly one of three follows: header facts for a readable package, the problem for a package
    // that is not, or the kind of a non-package file.
    if (reader && reader->header()) {
        const formats::PackageHeader& header = *reader->header();
        add("GUID", QString::fromStdString(formats::GuidText(header.guid)));
        add("Version", QString::number(header.version) + " (licensee " +
                           QString::number(header.licensee) + ")");
    } else if (package) {
        // file is null only when Open failed, so Open's error is shown; otherwise the reader's own
        // problem.
        add("Problem", ShownText(file ? file->reader().problem() : "cannot be read: " + error));
    } else {
        add("Kind", FileKindOf(fileName, game.routing) == FileKind::Text
                        ? QStringLiteral("text (not a package)")
                        : QStringLiteral("other file (not a package)"));
    }

    CachedFileStates states(game);
    const CachedFileState state = states.Of(fileName, storedPath);
    const QStringList sentences = StateSentences(game, fileName, storedPath, state);
    // No state sentences at all is shown as not installed.
    add("State", sentences.isEmpty() ? QStringLiteral("not installed") : sentences.join('\n'));
    if (state.purgeDay) {
        add("Purge day", QString::fromStdString(DayText(*state.purgeDay)) +
                             (PurgeIsOverdue(*state.purgeDay, LocalToday())
                                  ? " (past: the game deletes it when it next starts)"
                                  : ""));
    } else {
        add("Purge day", QStringLiteral("none"));
    }
    // The packages needed are looked up only for a package with a readable header, at the cost of
    // another catalog read.
    if (reader && reader->header())
        add("Needs", NeedsOf(game, fileName, storedPath));
    // Only the picture is dropped when the file changed while it was read; the facts lines are
    // kept.
    if (file && !file->Unchanged())
        details.picture = QImage();  // bytes of neither version
    return details;
}

}  // namespace varnhold
