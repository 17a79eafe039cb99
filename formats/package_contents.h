#pragma once

// What a package holds beyond its header: a map's facts (title, author, players, game type,
// enter text, screenshot) from its LevelInfo and LevelSummary objects, and its textures and
// their pictures. Read through the export table and the objects' tagged properties, for the
// package versions of the first engine (61-69) and the later games (118-128); another layout is
// "not shown", never a guess.
//
// Every count, offset, size, index and reference is checked before use. One question (the
// contents, one screenshot, one texture) reads at most kContentsReadLimit bytes of the file,
// seeking to the objects it needs, and decodes at most kPictureSideLimit pixels a side.
// Reading packages from the platform's files is formats/files/package_contents_file.h.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/package_header.h"

namespace varnhold::formats {

// The most bytes one question reads of one package, tables included.
inline constexpr uint64_t kContentsReadLimit = 64u << 20;
// The largest picture decoded, a side.
inline constexpr uint32_t kPictureSideLimit = 4096;
// How many textures a package's contents name, unless asked for fewer.
inline constexpr size_t kTextureListLimit = 64;

// A texture as its properties and its largest mipmap say.
struct TextureFacts {
    std::string name;  // the texture object's name, UTF-8
    uint32_t width = 0;
    uint32_t height = 0;
    // The engine's name of its format without "TEXF_": "P8", "DXT1", "DXT3", "DXT5", "RGBA8",
    // "RGB8", "RGBA7", "RGB16", "G16", "L8", ...; "format N" for a number the engine versions
    // do not name.
    std::string format;
    bool shown = false;        // a format whose picture is decoded
    int32_t exportIndex = -1;  // the texture's place in the export table, for ReadTexture
};

// A map's facts: each from its LevelInfo, or, where that does not set it, from its
// LevelSummary; nullopt where neither does.
struct MapFacts {
    std::optional<std::string> title;
    std::optional<std::string> author;
    std::optional<std::string> players;      // IdealPlayerCount, or "Min-Max" in the later games
    std::optional<std::string> gameType;     // a string, or a class's "Package.Class"
    std::optional<std::string> enterText;    // LevelEnterText
    std::optional<TextureFacts> screenshot;  // the texture the Screenshot property leads to
};

struct PackageContents {
    std::optional<MapFacts> map;         // set when the package holds a LevelInfo or a LevelSummary
    size_t textureCount = 0;             // every texture the package exports
    std::vector<TextureFacts> textures;  // the first ones in export order, up to the limit
    // False for a package version whose objects are not read: then no map and no textures
    // are given, whatever the package holds.
    bool shown = true;
};

struct ContentsReading {
    std::optional<PackageContents> contents;  // set when fault is None
    PackageFault fault = PackageFault::None;
    std::string problem;  // a short text for the fault, "" when there is none
};

// A decoded picture: rows top to bottom, 4 bytes a pixel in the order red, green, blue, alpha.
struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
};

enum class PictureFault {
    None,
    NoPicture,  // a map with no screenshot (or one that cannot be followed to a texture)
    NotShown,   // a texture whose format or package layout is not decoded
    Package,    // the package itself could not be read: see packageFault
};

struct PictureReading {
    std::optional<Picture> picture;  // set when fault is None
    PictureFault fault = PictureFault::None;
    PackageFault packageFault = PackageFault::None;  // when fault is Package
    // A short text for the fault without the file's name: "has no screenshot", "this texture's
    // format is not shown", "cut short: ...", ...; "" when there is none.
    std::string problem;
};

// A package opened for its objects: the header and the name, import and export tables read
// once, then any number of questions. Holds `bytes` by reference: it must outlive the reader.
class PackageContentsReader {
public:
    explicit PackageContentsReader(const PackageBytes& bytes);
    ~PackageContentsReader();
    PackageContentsReader(const PackageContentsReader&) = delete;
    PackageContentsReader& operator=(const PackageContentsReader&) = delete;

    // Whether the tables could be read; every question below then answers with this fault.
    PackageFault fault() const;
    const std::string& problem() const;
    // The header, when fault() is None.
    const PackageHeader* header() const;

    ContentsReading Contents(size_t textureLimit = kTextureListLimit) const;
    // What is shown of a package: a map's facts alone (its textures are counted, not read), or
    // another package's first `textureLimit` textures.
    ContentsReading Summary(size_t textureLimit) const;
    // The map's screenshot at its full size: the largest mipmap of the texture its Screenshot
    // property leads to.
    PictureReading Screenshot() const;
    // The largest mipmap of the texture at `exportIndex` (TextureFacts::exportIndex).
    PictureReading Texture(int32_t exportIndex) const;

private:
    struct Tables;
    const PackageBytes& bytes_;
    std::unique_ptr<Tables> tables_;
    PackageFault fault_ = PackageFault::None;
    std::string problem_;
};

}  // namespace varnhold::formats
