#pragma once

// Cached maps and texture packages for the tests of what varnhold-cli shows of them (info's
// facts, preview's pictures), and the pixels their pictures decode to, worked out here from the
// package writer's own palette and pattern.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/fixture_game.h"
#include "tests/support/package_writer.h"

namespace varnhold::test {

// A cached package stored under its own GUID, one made from its file name.
CachedFile CachedPackage(const std::string& fileName, TestPackage package);
CachedFile CachedMap(const std::string& fileName, const TestMap& map);
CachedFile CachedTextures(const std::string& fileName, const std::vector<TestTexture>& textures);

// A texture of the writer's palette (P8) or pattern (other formats).
TestTexture PatternTexture(std::string name, uint8_t format, uint32_t width, uint32_t height);

// A first engine's map that sets every fact, an escape in its title, and has a 16 × 8 P8
// screenshot.
TestMap DeckMap();

// The RGBA pixels a P8 pattern texture decodes to, and an RGBA8 one's (its B, G, R, A bytes
// turned around).
std::vector<uint8_t> PalettePatternPixels(uint32_t width, uint32_t height);
std::vector<uint8_t> ColourPatternPixels(uint32_t width, uint32_t height);

}  // namespace varnhold::test
