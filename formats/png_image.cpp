/*
 * Encodes a Picture's RGBA bytes as a PNG file in memory with libspng: the picture's size is
 * checked against its pixel bytes, an encoder context is set to write into its own buffer, the
 * whole image is encoded in one call, and the finished buffer is copied into a string. Every
 * failure returns nullopt with `problem` set.
 */
#include "formats/png_image.h"

#include <spng.h>

#include <cstdlib>
#include <memory>

namespace varnhold::formats {

namespace {

struct ContextDeleter {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

std::string EncoderProblem(int error) {
    return std::string("the PNG encoder failed: ") + spng_strerror(error);
}

}  // namespace

std::optional<std::string> EncodePng(const Picture& picture, std::string& problem) {
    if (picture.width == 0 || picture.height == 0) {
        problem = "the picture is empty";
        return std::nullopt;
    }
    // Width is widened to 64 bits before multiplying, so the product cannot wrap; a 2x3 picture
    // must hold exactly 24 bytes.
    if (picture.rgba.size() != uint64_t{picture.width} * picture.height * 4) {
        problem = "the picture's pixels do not match its size";
        return std::nullopt;
    }
    const std::unique_ptr<spng_ctx, ContextDeleter> context(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!context) {
        problem = "the PNG encoder could not start";
        return std::nullopt;
    }
    spng_ihdr header{};
    header.width = picture.width;
    header.height = picture.height;
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    // Each step runs only while error is still 0, so the code reported is that of the first
    // libspng call that failed.
    int error = spng_set_option(context.get(), SPNG_ENCODE_TO_BUFFER, 1);
    if (error == 0)
        error = spng_set_ihdr(context.get(), &header);
    if (error == 0) {
        error = spng_encode_image(context.get(), picture.rgba.data(), picture.rgba.size(),
                                  SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    }
    if (error != 0) {
        problem = EncoderProblem(error);
        return std::nullopt;
    }
    size_t size = 0;
    // The buffer is the caller's once taken: libspng made it with malloc.
    const std::unique_ptr<void, decltype(&std::free)> buffer(
        spng_get_png_buffer(context.get(), &size, &error), &std::free);
    if (!buffer) {
        problem = EncoderProblem(error);
        return std::nullopt;
    }
    // The string takes a copy of the bytes, and the unique_ptr frees libspng's malloc'd buffer on
    // return.
    return std::string(static_cast<const char*>(buffer.get()), size);
}

}  // namespace varnhold::formats
