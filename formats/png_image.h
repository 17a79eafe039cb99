#pragma once

// A decoded picture (formats/package_contents.h) as the bytes of a PNG file: 8 bits a channel,
// red, green, blue and alpha, rows top to bottom, written with libspng. Bytes out only: writing
// them to a file is the caller's.

#include <optional>
#include <string>

#include "formats/package_contents.h"

namespace varnhold::formats {

// The PNG file of `picture`; nullopt with `problem` set when the picture is empty, its pixels
// do not match its size, or the encoder fails.
std::optional<std::string> EncodePng(const Picture& picture, std::string& problem);

}  // namespace varnhold::formats
