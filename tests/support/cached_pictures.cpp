/*
 * Makes cached package files and the RGBA pixels their pictures should decode to. CachedPackage
 * gives a package the GUID made from its file name and returns that GUID's key, the name and the
 * writer's bytes. The map and texture helpers only build a package and pass it on.
 */
#include "tests/support/cached_pictures.h"

#include <utility>

namespace varnhold::test {

CachedFile CachedPackage(const std::string& fileName, TestPackage package) {
    package.guid = GuidFor(fileName);
    return {KeyOf(package.guid), fileName, WritePackage(package).bytes};
}

CachedFile CachedMap(const std::string& fileName, const TestMap& map) {
    return CachedPackage(fileName, MapPackage(map));
}

CachedFile CachedTextures(const std::string& fileName, const std::vector<TestTexture>& textures) {
    return CachedPackage(fileName, TexturePackage({.textures = textures}));
}

TestTexture PatternTexture(std::string name, uint8_t format, uint32_t width, uint32_t height) {
    TestTexture texture;
    texture.name = std::move(name);
    texture.format = format;
    texture.width = width;
    texture.height = height;
    return texture;
}

TestMap DeckMap() {
    TestMap map;
    map.title = "Deck \x1b[2J16";
    map.author = "Elliot";
    map.players = "8";
    map.gameType = "Botpack.DeathMatchPlus";
    map.screenshot = PatternTexture("Shot", 0, 16, 8);
    return map;
}

std::vector<uint8_t> PalettePatternPixels(uint32_t width, uint32_t height) {
    const std::vector<std::array<uint8_t, 4>> palette = TestPalette();
    std::vector<uint8_t> rgba;
    // Each pattern byte is a palette index. It is read as unsigned, so a byte above 127 never
    // gives a negative index. The entry's four palette bytes follow in order.
    for (const char index : TestPixels(size_t{width} * height)) {
        const std::array<uint8_t, 4>& colour = palette[static_cast<uint8_t>(index)];
        rgba.insert(rgba.end(), colour.begin(), colour.end());
    }
    return rgba;
}

std::vector<uint8_t> ColourPatternPixels(uint32_t width, uint32_t height) {
    const std::string bgra = TestPixels(size_t{width} * height * 4);
    std::vector<uint8_t> rgba(bgra.begin(), bgra.end());
    // Swaps bytes 0 and 2 of each pixel, so bytes 10 20 30 40 become 30 20 10 40.
    for (size_t i = 0; i < rgba.size(); i += 4)
        std::swap(rgba[i], rgba[i + 2]);
    return rgba;
}

}  // namespace varnhold::test
