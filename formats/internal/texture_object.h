#pragma once

// Internal: only the formats' own code (formats/) and their tests use this header.
//
// What follows a texture's and a palette's properties. A texture: its mipmaps, a compact
// count, then each one's data (from version 63 after the offset of its end), its width and
// height (4 bytes each) and their bits (a byte each). A palette: a compact count of colours,
// 4 bytes each (red, green, blue, alpha).

#include <cstdint>
#include <optional>
#include <vector>

#include "formats/internal/object_properties.h"
#include "formats/internal/package_tables.h"
#include "formats/texture_pixels.h"

namespace varnhold::formats {

struct TextureObject {
    uint8_t format = 0;              // the Format property; P8 when it is not set
    std::optional<int32_t> palette;  // the Palette property: an object reference
    bool masked = false;
    uint32_t width = 0;  // the largest mipmap's, or the USize and VSize properties'
    uint32_t height = 0;
    bool hasMip = false;
    uint64_t mipDataAt = 0;  // the largest mipmap's bytes in the file
    uint64_t mipDataSize = 0;
};

// Reads from after the texture's properties (the cursor ending at the object's end).
TextureObject ReadTextureObject(PackageCursor& cursor,
                                const std::vector<TaggedProperty>& properties, uint16_t version);

// Reads from after the palette's properties: at most 256 colours, the rest checked to lie
// within the object and not read.
std::vector<PaletteColor> ReadPaletteColors(PackageCursor& cursor);

}  // namespace varnhold::formats
