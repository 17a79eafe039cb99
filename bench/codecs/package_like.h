#pragma once

// Generated inputs shaped like the packages redirect servers carry: a name table, palettized
// textures with their mipmaps, 8-bit sounds, vertex data as floats, tables of small numbers
// and padding. Deterministic for a seed, so every run measures the same bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace varnhold::bench {

std::vector<uint8_t> PackageLikeBytes(size_t size, uint32_t seed);

}  // namespace varnhold::bench
