// The texture formats decoded to RGBA, against pixels worked out by hand for small blocks.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/texture_pixels.h"

namespace varnhold::formats {
namespace {

using Pixel = std::array<uint8_t, 4>;

Pixel PixelAt(const Picture& picture, uint32_t x, uint32_t y) {
    const size_t i = (size_t{y} * picture.width + x) * 4;
    return {picture.rgba[i], picture.rgba[i + 1], picture.rgba[i + 2], picture.rgba[i + 3]};
}

std::string PixelBytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values)
        bytes.push_back(static_cast<char>(v));
    return bytes;
}

Picture DecodeOrFail(TextureFormat format, uint32_t width, uint32_t height, const std::string& data,
                     const std::vector<PaletteColor>* palette = nullptr, bool masked = false) {
    std::string problem;
    const std::optional<Picture> picture = DecodeTexturePixels(
        static_cast<uint8_t>(format), width, height, data, palette, masked, problem);
    EXPECT_TRUE(picture) << problem;
    return picture.value_or(Picture{});
}

// A DXT1 block with colours c0, c1 (565, little-endian) and one 2-bit index for every pixel.
std::string Dxt1Block(uint16_t c0, uint16_t c1, uint32_t indices) {
    return PixelBytes({c0 & 0xFF, c0 >> 8, c1 & 0xFF, c1 >> 8, static_cast<int>(indices & 0xFF),
                       static_cast<int>((indices >> 8) & 0xFF),
                       static_cast<int>((indices >> 16) & 0xFF), static_cast<int>(indices >> 24)});
}

TEST(TexturePixelsTest, Dxt1FourColourBlockWidensAndInterpolates) {
    // Pure red (31,0,0) over pure blue (0,0,31): the first above the second, four colours.
    // Pixels 0..3 of the first row take indices 0, 1, 2, 3.
    const Picture p =
        DecodeOrFail(TextureFormat::DXT1, 4, 4, Dxt1Block(0xF800, 0x001F, 0b11100100));
    EXPECT_EQ(PixelAt(p, 0, 0), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(PixelAt(p, 1, 0), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(PixelAt(p, 2, 0), (Pixel{170, 0, 85, 255}));  // (2·red + blue) / 3
    EXPECT_EQ(PixelAt(p, 3, 0), (Pixel{85, 0, 170, 255}));  // (red + 2·blue) / 3
    EXPECT_EQ(PixelAt(p, 0, 3), (Pixel{255, 0, 0, 255}));   // index 0 everywhere else
}

TEST(TexturePixelsTest, Dxt1ThreeColourBlockHasTransparentBlack) {
    // 5-bit 16 widens to 132 (10000 -> 10000100); the first colour not above the second: the
    // third colour is their mean and the fourth transparent black.
    const uint16_t green16 = 32 << 5;  // 6-bit 32 -> 130
    const Picture p =
        DecodeOrFail(TextureFormat::DXT1, 4, 4, Dxt1Block(green16, 0x8000, 0b11100100));
    EXPECT_EQ(PixelAt(p, 0, 0), (Pixel{0, 130, 0, 255}));
    EXPECT_EQ(PixelAt(p, 1, 0), (Pixel{132, 0, 0, 255}));
    EXPECT_EQ(PixelAt(p, 2, 0), (Pixel{66, 65, 0, 255}));
    EXPECT_EQ(PixelAt(p, 3, 0), (Pixel{0, 0, 0, 0}));
}

TEST(TexturePixelsTest, Dxt1SmallerThanABlockKeepsItsSize) {
    const Picture p = DecodeOrFail(TextureFormat::DXT1, 2, 1, Dxt1Block(0xFFFF, 0, 0b0100));
    ASSERT_EQ(p.rgba.size(), 2u * 1 * 4);
    EXPECT_EQ(PixelAt(p, 0, 0), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(PixelAt(p, 1, 0), (Pixel{0, 0, 0, 255}));
}

TEST(TexturePixelsTest, Dxt3AndDxt5CarryTheirAlpha) {
    // DXT3: 4 bits of alpha a pixel, then a colour block; the first pixel 0xF -> 255, the
    // second 0x8 -> 136.
    const std::string dxt3 = PixelBytes({0x8F, 0, 0, 0, 0, 0, 0, 0}) + Dxt1Block(0xFFFF, 0, 0);
    const Picture p3 = DecodeOrFail(TextureFormat::DXT3, 4, 4, dxt3);
    EXPECT_EQ(PixelAt(p3, 0, 0), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(PixelAt(p3, 1, 0), (Pixel{255, 255, 255, 136}));
    EXPECT_EQ(PixelAt(p3, 2, 0)[3], 0);
    // DXT5: alpha 200 and 100 with 3-bit indices; index 0 for the first pixel, 1 for the
    // second, 2 ((6·200 + 100) / 7 = 185) for the third.
    const std::string dxt5 = PixelBytes({200, 100, 0b10001000, 0, 0, 0, 0, 0}) + Dxt1Block(0, 0, 0);
    const Picture p5 = DecodeOrFail(TextureFormat::DXT5, 4, 4, dxt5);
    EXPECT_EQ(PixelAt(p5, 0, 0)[3], 200);
    EXPECT_EQ(PixelAt(p5, 1, 0)[3], 100);
    EXPECT_EQ(PixelAt(p5, 2, 0)[3], 185);
}

TEST(TexturePixelsTest, PaletteIndexZeroIsClearOnlyWhenMasked) {
    std::vector<PaletteColor> palette(256, PaletteColor{1, 2, 3, 0});
    palette[0] = {10, 20, 30, 0};
    palette[7] = {70, 80, 90, 0};
    const std::string data = PixelBytes({0, 7});
    EXPECT_EQ(PixelAt(DecodeOrFail(TextureFormat::P8, 2, 1, data, &palette), 0, 0),
              (Pixel{10, 20, 30, 255}));
    const Picture masked = DecodeOrFail(TextureFormat::P8, 2, 1, data, &palette, true);
    EXPECT_EQ(PixelAt(masked, 0, 0), (Pixel{10, 20, 30, 0}));
    EXPECT_EQ(PixelAt(masked, 1, 0), (Pixel{70, 80, 90, 255}));
}

TEST(TexturePixelsTest, UncompressedFormatsInTheEnginesByteOrder) {
    struct Case {
        TextureFormat format;
        std::string pixel;
        Pixel expected;
    };
    const Case cases[] = {
        {TextureFormat::RGBA8, PixelBytes({1, 2, 3, 4}), {3, 2, 1, 4}},  // stored B, G, R, A
        {TextureFormat::RGB8, PixelBytes({1, 2, 3}), {3, 2, 1, 255}},
        {TextureFormat::RGBA7, PixelBytes({0x7F, 0x40, 0x01, 0}), {0x02, 0x81, 0xFF, 255}},
        {TextureFormat::RGB16,
         PixelBytes({0x1F, 0xF8}),
         {255, 0, 255, 255}},  // 5-6-5: R=31 G=0 B=31
        {TextureFormat::L8, PixelBytes({77}), {77, 77, 77, 255}},
        {TextureFormat::G16, PixelBytes({0xFF, 0x80}), {0x80, 0x80, 0x80, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TextureFormatName(static_cast<uint8_t>(c.format)));
        EXPECT_EQ(PixelAt(DecodeOrFail(c.format, 1, 1, c.pixel), 0, 0), c.expected);
    }
}

TEST(TexturePixelsTest, WhatCannotBeDecodedSaysWhy) {
    const std::vector<PaletteColor> shortPalette(16);
    struct Case {
        uint8_t format;
        uint32_t width, height;
        std::string data;
        const std::vector<PaletteColor>* palette;
        std::string problem;
    };
    const Case cases[] = {
        {6, 4, 4, std::string(64, '\0'), nullptr, "this texture's format (NODATA) is not shown"},
        {11, 4, 4, std::string(64, '\0'), nullptr,
         "this texture's format (RRRGGGBBB) is not shown"},
        {42, 4, 4, std::string(64, '\0'), nullptr,
         "this texture's format (format 42) is not shown"},
        {3, 8, 8, std::string(31, '\0'), nullptr,
         "damaged: the mipmap holds 31 of the 32 bytes its size needs"},
        {0, 2, 2, std::string(4, '\0'), nullptr, "damaged: the texture has no palette"},
        {0, 2, 2, std::string(4, '\0'), &shortPalette,
         "damaged: its palette holds 16 of 256 colours"},
        {5, 0, 4, std::string(), nullptr, "damaged: a texture of no size"},
        {5, 4097, 1, std::string(4097 * 4, '\0'), nullptr,
         "too large to show: 4097x1 passes 4096 pixels a side"},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_FALSE(
            DecodeTexturePixels(c.format, c.width, c.height, c.data, c.palette, false, problem));
        EXPECT_EQ(problem, c.problem);
    }
}

TEST(TexturePixelsTest, MipmapBytesOfEachKind) {
    EXPECT_EQ(MipmapBytes(3, 256, 128), 256u * 128 / 2);  // DXT1: half a byte a pixel
    EXPECT_EQ(MipmapBytes(8, 2, 2), 16u);                 // one DXT5 block however small
    EXPECT_EQ(MipmapBytes(0, 256, 256), 65536u);
    EXPECT_EQ(MipmapBytes(5, 4096, 4096), uint64_t{4096} * 4096 * 4);
    EXPECT_FALSE(MipmapBytes(5, 4097, 1));
    EXPECT_FALSE(MipmapBytes(6, 4, 4));
}

}  // namespace
}  // namespace varnhold::formats
