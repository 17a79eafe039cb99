#pragma once

// What the window shows of a cached file's contents: a map's facts and screenshot, a texture
// package's pictures, and for the details window everything info knows. Each reads the stored
// file, so it runs off the window's thread (QImage may be made on any thread). A file that
// cannot be read, or holds nothing to show, simply gives nothing: the state sentence tells a
// damaged file.

#include <QImage>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_install.h"
#include "ui/picture_cache.h"

namespace varnhold::formats {
struct Picture;
}

namespace varnhold {

// The widest a tip's screenshot is shown; a texture package's tip shows up to
// kTipStripTextures of its first textures, each within kTipStripSide pixels.
inline constexpr int kTipPictureWidth = 256;
inline constexpr int kTipStripTextures = 8;
inline constexpr int kTipStripSide = 64;

// Text from the files (names, titles, paths) for a line: what could turn it around or split it
// shown escaped, as the list shows names.
QString ShownText(std::string_view text);

// A decoded picture as an image of the same size.
QImage ImageOf(const formats::Picture& picture);

// A tip's contents: for a map "Title: ", "Author: " and "Players: " lines (those it has) and
// its screenshot scaled to at most kTipPictureWidth wide; for another package holding
// textures, a strip of its first ones.
ShownContents ReadTipContents(const std::string& storedPath);

struct DetailsLine {
    QString label;  // "Title", "GUID", ...
    QString value;  // plain text, what could turn a line around escaped
};

struct DetailsContents {
    std::vector<DetailsLine> lines;
    // At full size: a map's screenshot, or a sheet of a package's first textures.
    QImage picture;
};

// Everything the details window shows of the cached file `fileName` of `game`: its facts as
// info gives them, its state and purge day, the packages it needs and where each is, and
// (when `withPicture`) its picture.
DetailsContents ReadFileDetails(const GameInstall& game, const std::string& fileName,
                                const std::string& storedPath, bool withPicture);

}  // namespace varnhold
