#pragma once

// PNG files read back with libspng, for tests of what varnhold writes: the picture as 8-bit
// RGBA, whatever colour type the file holds.

#include <optional>
#include <string_view>

#include "formats/package_contents.h"

namespace varnhold::test {

// The picture in `png`; nullopt when it is no PNG file libspng reads whole.
std::optional<formats::Picture> ReadPng(std::string_view png);

}  // namespace varnhold::test
