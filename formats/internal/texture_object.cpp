/*
 * Reads a texture object: its format, palette reference, masked flag and sizes come from the
 * tagged properties already read, then the object's own bytes give the first mipmap's position and
 * size. ReadPaletteColors reads a palette object's colors. Both read through a cursor bounded to
 * the object, so every size from the file is checked before it is used.
 */
#include "formats/internal/texture_object.h"

#include <algorithm>
#include <string>

namespace varnhold::formats {

namespace {

// From this version on, a U32 comes before each mipmap's size.
constexpr uint16_t kFirstVersionWithMipEnd = 63;
constexpr int32_t kPaletteColors = 256;

uint32_t Side(int32_t side, const char* what) {
    if (side < 0)
        StopDamaged(std::string("negative texture ") + what);
    return static_cast<uint32_t>(side);
}

}  // namespace

TextureObject ReadTextureObject(PackageCursor& cursor,
                                const std::vector<TaggedProperty>& properties, uint16_t version) {
    TextureObject texture;
    // Missing properties give 0 for the format and the sizes.
    texture.format = ByteValue(FindProperty(properties, "Format")).value_or(0);
    texture.palette = ReferenceValue(FindProperty(properties, "Palette"));
    const TaggedProperty* masked = FindProperty(properties, "bMasked");
    // bMasked counts only when it is stored as a Bool property.
    texture.masked = masked != nullptr &&
                     masked->type == static_cast<uint8_t>(PropertyType::Bool) && masked->boolValue;
    texture.width = Side(IntValue(FindProperty(properties, "USize")).value_or(0), "width");
    texture.height = Side(IntValue(FindProperty(properties, "VSize")).value_or(0), "height");

    const int32_t mips = cursor.Compact();
    if (mips < 0)
        StopDamaged("negative mipmap count");
    // With no mipmap, the property sizes stand and hasMip stays false.
    if (mips == 0)
        return texture;
    if (version >= kFirstVersionWithMipEnd)
        cursor.U32();  // where the mipmap's data ends: its size says the same
    const int32_t size = cursor.Compact();
    if (size < 0)
        StopDamaged("negative mipmap size");
    texture.mipDataAt = cursor.Position();
    texture.mipDataSize = static_cast<uint64_t>(size);
    // The pixels are not read, only their position and size are recorded. Skip stops with damage
    // if the size runs past the object.
    cursor.Skip(texture.mipDataSize);
    // The first mipmap's own width and height replace USize and VSize. Any later mipmaps are left
    // unread.
    texture.width = Side(cursor.I32(), "width");
    texture.height = Side(cursor.I32(), "height");
    texture.hasMip = true;
    return texture;
}

std::vector<PaletteColor> ReadPaletteColors(PackageCursor& cursor) {
    const int32_t count = cursor.Compact();
    if (count < 0)
        StopDamaged("negative palette size");
    const auto read = std::min(count, kPaletteColors);
    // The whole count is checked at 4 bytes per color, but at most 256 colors are read. For
    // example, a count of 300 with 1,200 bytes left reads 256 colors and leaves the other 44
    // unread.
    if (static_cast<uint64_t>(count) * 4 > cursor.Left())
        StopDamaged("palette larger than its object");
    std::vector<PaletteColor> colors(static_cast<size_t>(read));
    for (PaletteColor& color : colors)
        cursor.Take(reinterpret_cast<char*>(color.data()), color.size());
    return colors;
}

}  // namespace varnhold::formats
