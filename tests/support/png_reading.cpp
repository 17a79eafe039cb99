/*
 * Decodes a PNG held in memory into the project's Picture as 8-bit RGBA, or nullopt as soon as any
 * libspng call fails. The context is held in a unique_ptr, so every early return frees it.
 */
#include "tests/support/png_reading.h"

#include <spng.h>

#include <memory>

namespace varnhold::test {

std::optional<formats::Picture> ReadPng(std::string_view png) {
    const std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> context(spng_ctx_new(0),
                                                                      &spng_ctx_free);
    if (!context || spng_set_png_buffer(context.get(), png.data(), png.size()) != 0)
        return std::nullopt;
    spng_ihdr header{};
    size_t size = 0;
    if (spng_get_ihdr(context.get(), &header) != 0 ||
        spng_decoded_image_size(context.get(), SPNG_FMT_RGBA8, &size) != 0)
        return std::nullopt;
    formats::Picture picture;
    picture.width = header.width;
    picture.height = header.height;
    // The buffer is sized from libspng's own count for RGBA8, so the decode gets exactly the room
    // it asks for.
    picture.rgba.resize(size);
    if (spng_decode_image(context.get(), picture.rgba.data(), size, SPNG_FMT_RGBA8, 0) != 0)
        return std::nullopt;
    return picture;
}

}  // namespace varnhold::test
