#pragma once

// Deterministic test inputs for the codecs: bytes shaped like a package's (names, runs of
// equal bytes, small numbers, noise), so every stage of a codec has work to do.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace varnhold::test {

std::vector<uint8_t> SampleBytes(size_t size, uint32_t seed = 1);

}  // namespace varnhold::test
