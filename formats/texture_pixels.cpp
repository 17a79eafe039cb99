/*
 * Turns a texture mipmap's raw bytes into a Picture of 8-bit RGBA. Each format number has a name
 * and one size rule: bytes a pixel for the uncompressed formats, or bytes a 4x4 block for DXT. A
 * format counts as shown only when one of those rules knows it. MipmapBytes uses the same rules to
 * size a mipmap, and DecodeTexturePixels checks format, size, data length and palette before it
 * converts each pixel or hands DXT blocks to libsquish.
 */
#include "formats/texture_pixels.h"

#include <squish.h>

#include <array>
#include <cstring>

#include "formats/internal/little_endian.h"

namespace varnhold::formats {

namespace {

// Indexed by format number, so the order must follow TextureFormat's values; a number from 12 up
// gets "format N" instead.
constexpr std::array<const char*, 12> kFormatNames = {
    "P8",     "RGBA7", "RGB16", "DXT1", "RGB8", "RGBA8",
    "NODATA", "DXT3",  "DXT5",  "L8",   "G16",  "RRRGGGBBB",
};

// Bytes a pixel of the uncompressed formats, 0 for the others.
uint32_t BytesPerPixel(TextureFormat format) {
    switch (format) {
        case TextureFormat::P8:
        case TextureFormat::L8:
            return 1;
        case TextureFormat::RGB16:
        case TextureFormat::G16:
            return 2;
        case TextureFormat::RGB8:
            return 3;
        case TextureFormat::RGBA7:
        case TextureFormat::RGBA8:
            return 4;
        default:
            return 0;
    }
}

// Bytes of one 4x4 block of the compressed formats, 0 for the others.
uint32_t BytesPerBlock(TextureFormat format) {
    switch (format) {
        case TextureFormat::DXT1:
            return 8;
        case TextureFormat::DXT3:
        case TextureFormat::DXT5:
            return 16;
        default:
            return 0;
    }
}

// A 5- or 6-bit channel widened to 8 bits by repeating its top bits, as the hardware does.
uint8_t Widen5(uint32_t v) {
    // Full scale maps to 255 and zero to 0: 31 gives 248 | 7 = 255, and 16 gives 128 | 4 = 132.
    return static_cast<uint8_t>((v << 3) | (v >> 2));
}
uint8_t Widen6(uint32_t v) {
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}
// The first engine's 7-bit light colours, widened the same way.
uint8_t Widen7(uint8_t v) {
    // 127 gives 254 | 1 = 255, and 64 gives 128 | 1 = 129.
    return static_cast<uint8_t>((v << 1) | (v >> 6));
}

void Put(uint8_t* out, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    out[0] = r;
    out[1] = g;
    out[2] = b;
    out[3] = a;
}

}  // namespace

std::string TextureFormatName(uint8_t number) {
    if (number < kFormatNames.size())
        return kFormatNames[number];
    return "format " + std::to_string(number);
}

bool TextureFormatShown(uint8_t number) {
    const auto format = static_cast<TextureFormat>(number);
    // NoData and RRRGGGBBB have names but neither size rule, so they are not shown. The && keeps a
    // number of 12 or more from reaching the switches.
    return number < kFormatNames.size() &&
           (BytesPerPixel(format) != 0 || BytesPerBlock(format) != 0);
}

std::optional<uint64_t> MipmapBytes(uint8_t number, uint32_t width, uint32_t height) {
    if (!TextureFormatShown(number) || width == 0 || height == 0 || width > kPictureSideLimit ||
        height > kPictureSideLimit)
        return std::nullopt;
    const auto format = static_cast<TextureFormat>(number);
    if (const uint32_t block = BytesPerBlock(format))
        return uint64_t{(width + 3) / 4} * ((height + 3) / 4) * block;
    return uint64_t{width} * height * BytesPerPixel(format);
}

std::optional<Picture> DecodeTexturePixels(uint8_t number, uint32_t width, uint32_t height,
                                           std::string_view data,
                                           const std::vector<PaletteColor>* palette, bool masked,
                                           std::string& problem) {
    if (!TextureFormatShown(number)) {
        problem = "this texture's format (" + TextureFormatName(number) + ") is not shown";
        return std::nullopt;
    }
    if (width == 0 || height == 0) {
        problem = "damaged: a texture of no size";
        return std::nullopt;
    }
    if (width > kPictureSideLimit || height > kPictureSideLimit) {
        problem = "too large to show: " + std::to_string(width) + "x" + std::to_string(height) +
                  " passes " + std::to_string(kPictureSideLimit) + " pixels a side";
        return std::nullopt;
    }
    // The three checks above are exactly MipmapBytes' nullopt cases, so the optional always holds
    // a value here.
    const uint64_t needed = *MipmapBytes(number, width, height);
    if (data.size() < needed) {
        problem = "damaged: the mipmap holds " + std::to_string(data.size()) + " of the " +
                  std::to_string(needed) + " bytes its size needs";
        return std::nullopt;
    }
    const auto format = static_cast<TextureFormat>(number);
    // Any byte 0..255 may appear as an index, so a palette shorter than 256 could be read past its
    // end; entries beyond 256 are never reached.
    if (format == TextureFormat::P8 && (palette == nullptr || palette->size() < 256)) {
        problem = palette == nullptr ? "damaged: the texture has no palette"
                                     : "damaged: its palette holds " +
                                           std::to_string(palette->size()) + " of 256 colours";
        return std::nullopt;
    }

    Picture picture;
    picture.width = width;
    picture.height = height;
    const size_t pixels = size_t{width} * height;
    picture.rgba.resize(pixels * 4);
    uint8_t* out = picture.rgba.data();
    const auto* in = reinterpret_cast<const uint8_t*>(data.data());

    switch (format) {
        case TextureFormat::DXT1:
        case TextureFormat::DXT3:
        case TextureFormat::DXT5: {
            const int flags = format == TextureFormat::DXT1   ? squish::kDxt1
                              : format == TextureFormat::DXT3 ? squish::kDxt3
                                                              : squish::kDxt5;
            // The data was checked to hold every rounded-up block, so libsquish's reads stay
            // inside it even when a side is not a multiple of 4.
            squish::DecompressImage(out, static_cast<int>(width), static_cast<int>(height), in,
                                    flags);
            break;
        }
        case TextureFormat::P8:
            for (size_t i = 0; i < pixels; ++i) {
                const PaletteColor& c = (*palette)[in[i]];
                // The palette's own alpha is not a picture's: only a masked texture's index 0 is
                // see-through.
                Put(out + i * 4, c[0], c[1], c[2], masked && in[i] == 0 ? 0 : 255);
            }
            break;
        case TextureFormat::RGBA8:
            for (size_t i = 0; i < pixels; ++i) {
                const uint8_t* p = in + i * 4;
                // Stored B, G, R, A, reordered to R, G, B, A.
                Put(out + i * 4, p[2], p[1], p[0], p[3]);
            }
            break;
        case TextureFormat::RGBA7:
            for (size_t i = 0; i < pixels; ++i) {
                const uint8_t* p = in + i * 4;
                // The stored alpha byte is dropped and each pixel is made opaque.
                Put(out + i * 4, Widen7(p[2]), Widen7(p[1]), Widen7(p[0]), 255);
            }
            break;
        case TextureFormat::RGB8:
            for (size_t i = 0; i < pixels; ++i) {
                const uint8_t* p = in + i * 3;
                Put(out + i * 4, p[2], p[1], p[0], 255);
            }
            break;
        case TextureFormat::RGB16:
            for (size_t i = 0; i < pixels; ++i) {
                // The 16-bit value is little-endian 5-6-5 with red on top: 0xF800 gives red 255,
                // green 0 and blue 0.
                const uint32_t v = GetUint16Le(in + i * 2);
                Put(out + i * 4, Widen5(v >> 11), Widen6((v >> 5) & 0x3F), Widen5(v & 0x1F), 255);
            }
            break;
        case TextureFormat::L8:
            for (size_t i = 0; i < pixels; ++i)
                Put(out + i * 4, in[i], in[i], in[i], 255);
            break;
        case TextureFormat::G16:
            for (size_t i = 0; i < pixels; ++i) {
                // Only the high byte is kept: 0x8040 gives grey 0x80.
                const auto grey = static_cast<uint8_t>(GetUint16Le(in + i * 2) >> 8);
                Put(out + i * 4, grey, grey, grey, 255);
            }
            break;
        default:
            problem = "this texture's format (" + TextureFormatName(number) + ") is not shown";
            return std::nullopt;
    }
    return picture;
}

}  // namespace varnhold::formats
