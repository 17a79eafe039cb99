#include "formats/png_image.h"

#include <spng.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace varnhold::formats {

namespace {

struct ContextDeleter {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

std::string EncoderProblem(int error) {
    return std::string("the PNG encoder failed: ") + spng_strerror(error);
}

bool Opaque(const Picture& picture) {
    for (size_t i = 3; i < picture.rgba.size(); i += 4) {
        if (picture.rgba[i] != 255)
            return false;
    }
    return true;
}

std::vector<uint8_t> WithoutAlpha(const Picture& picture) {
    std::vector<uint8_t> rgb(picture.rgba.size() / 4 * 3);
    for (size_t from = 0, to = 0; from < picture.rgba.size(); from += 4, to += 3) {
        rgb[to] = picture.rgba[from];
        rgb[to + 1] = picture.rgba[from + 1];
        rgb[to + 2] = picture.rgba[from + 2];
    }
    return rgb;
}

}  // namespace

std::optional<std::string> EncodePng(const Picture& picture, std::string& problem) {
    if (picture.width == 0 || picture.height == 0) {
        problem = "the picture is empty";
        return std::nullopt;
    }
    if (picture.rgba.size() != uint64_t{picture.width} * picture.height * 4) {
        problem = "the picture's pixels do not match its size";
        return std::nullopt;
    }
    const std::unique_ptr<spng_ctx, ContextDeleter> context(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!context) {
        problem = "the PNG encoder could not start";
        return std::nullopt;
    }
    // A picture with no see-through pixel is written without its alpha: a quarter smaller,
    // and the same pixels read back.
    const std::vector<uint8_t> rgb =
        Opaque(picture) ? WithoutAlpha(picture) : std::vector<uint8_t>();
    const std::vector<uint8_t>& pixels = rgb.empty() ? picture.rgba : rgb;
    spng_ihdr header{};
    header.width = picture.width;
    header.height = picture.height;
    header.bit_depth = 8;
    header.color_type = rgb.empty() ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR;
    int error = spng_set_option(context.get(), SPNG_ENCODE_TO_BUFFER, 1);
    // Two row filters tried rather than all five: nearly as small, in a fraction of the time.
    if (error == 0)
        error = spng_set_option(context.get(), SPNG_FILTER_CHOICE,
                                SPNG_FILTER_CHOICE_SUB | SPNG_FILTER_CHOICE_UP);
    if (error == 0)
        error = spng_set_ihdr(context.get(), &header);
    if (error == 0) {
        error = spng_encode_image(context.get(), pixels.data(), pixels.size(), SPNG_FMT_PNG,
                                  SPNG_ENCODE_FINALIZE);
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
    return std::string(static_cast<const char*>(buffer.get()), size);
}

}  // namespace varnhold::formats
