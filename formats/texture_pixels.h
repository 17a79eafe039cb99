#pragma once

// A texture's pixels decoded into RGBA: the formats the engine's versions store mipmaps in, by
// the number its Format property gives (the first engine's numbers are the start of the later
// games' list). Bytes in, a picture out; the package reader finds the bytes.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/package_contents.h"

namespace varnhold::formats {

// The engine's texture formats, by their number in the Format property.
enum class TextureFormat : uint8_t {
    P8 = 0,     // 8-bit indices into the texture's Palette
    RGBA7 = 1,  // the first engine's 7-bit colours, 4 bytes a pixel (B, G, R, A)
    RGB16 = 2,  // 16 bits a pixel, 5-6-5
    DXT1 = 3,
    RGB8 = 4,   // 3 bytes a pixel (B, G, R)
    RGBA8 = 5,  // 4 bytes a pixel (B, G, R, A): the engine's colour in memory
    NoData = 6,
    DXT3 = 7,
    DXT5 = 8,
    L8 = 9,    // 8-bit grey
    G16 = 10,  // 16-bit grey
    RRRGGGBBB = 11,
};

// The engine's name of format `number` without "TEXF_" ("P8", "DXT1", ...), or "format N".
std::string TextureFormatName(uint8_t number);
// Whether DecodeTexturePixels decodes format `number`.
bool TextureFormatShown(uint8_t number);

// A palette entry as the Palette object stores it: red, green, blue, alpha.
using PaletteColor = std::array<uint8_t, 4>;

// The bytes a mipmap of `width` × `height` needs in format `number`; nullopt for a format not
// shown or a size past kPictureSideLimit.
std::optional<uint64_t> MipmapBytes(uint8_t number, uint32_t width, uint32_t height);

// Decodes one mipmap. `data` must hold at least MipmapBytes(...) bytes; `palette` is needed for
// P8 (256 colours; fewer is damage, more are ignored) and `masked` makes its index 0
// transparent. DXT is decoded as Direct3D does (libsquish). nullopt with `problem` set when the
// format is not shown, the size is 0 or past kPictureSideLimit, the data is too short or the
// palette is missing or short.
std::optional<Picture> DecodeTexturePixels(uint8_t number, uint32_t width, uint32_t height,
                                           std::string_view data,
                                           const std::vector<PaletteColor>* palette, bool masked,
                                           std::string& problem);

}  // namespace varnhold::formats
