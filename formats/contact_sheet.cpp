/*
 * Scales pictures to fit a square and tiles them into one sheet. FitPicture resamples in two
 * passes, across then down, each pass driven by a table of taps from AreaTaps. Colours are
 * premultiplied by alpha while they are summed and divided back out at the end. ContactSheet only
 * copies rows of already fitted pictures into a zeroed, transparent canvas.
 */
#include "formats/contact_sheet.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace varnhold::formats {

namespace {

// The old pixels a new one covers along one side, each with the share of it it covers.
struct Tap {
    uint32_t from = 0;
    double weight = 0;
};
using Taps = std::vector<std::vector<Tap>>;

// For each new pixel, lists the old pixels its span overlaps, each weighted by its overlap divided
// by scale, so a pixel's weights sum to 1. Example: old 4, new 3 gives scale 1.333; new pixel 1
// spans 1.333 to 2.667, so old pixels 1 and 2 each overlap by 0.667 and get weight 0.5.
Taps AreaTaps(uint32_t oldSize, uint32_t newSize) {
    Taps taps(newSize);
    const double scale = static_cast<double>(oldSize) / newSize;
    for (uint32_t i = 0; i < newSize; ++i) {
        const double start = i * scale;
        const double end = (i + 1) * scale;
        const auto first = static_cast<uint32_t>(std::floor(start));
        // Capped at oldSize so that rounding in `end` never yields a tap past the last old pixel.
        const auto last = std::min(oldSize, static_cast<uint32_t>(std::ceil(end)));
        for (uint32_t from = first; from < last; ++from) {
            const double weight =
                std::min(end, from + 1.0) - std::max(start, static_cast<double>(from));
            // A span ending exactly on a pixel boundary would otherwise add a zero-weight tap.
            if (weight > 0)
                taps[i].push_back({from, weight / scale});
        }
    }
    return taps;
}

// A pixel with its colour multiplied by its alpha, so that averaging weighs colours by alpha.
using Premultiplied = std::array<double, 4>;

void AddPixel(Premultiplied& sum, const Premultiplied& pixel, double weight) {
    for (size_t c = 0; c < 4; ++c)
        sum[c] += pixel[c] * weight;
}

uint8_t Channel(double value) {
    // Rounds to the nearest value and clamps it, so sums pushed just past 0 or 255 by floating
    // error still fit a byte.
    return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace

Picture FitPicture(const Picture& picture, uint32_t side) {
    if (picture.width == 0 || picture.height == 0 || side == 0 ||
        picture.rgba.size() < size_t{picture.width} * picture.height * 4)
        return {};
    // Both sides scale by the same factor, side / longer. Example: 300x150 with side 128 gives
    // 128x64.
    const uint32_t longer = std::max(picture.width, picture.height);
    const auto scaled = [&](uint32_t size) {
        return std::max<uint32_t>(
            1, static_cast<uint32_t>(std::lround(static_cast<double>(size) * side / longer)));
    };
    Picture fitted;
    fitted.width = scaled(picture.width);
    fitted.height = scaled(picture.height);
    // A picture already at the target size is returned as a copy, with no resampling and no change
    // to its alpha or colour.
    if (fitted.width == picture.width && fitted.height == picture.height)
        return picture;

    // Across first, into a picture as tall as the old one and as wide as the new one, then down.
    const Taps across = AreaTaps(picture.width, fitted.width);
    const Taps down = AreaTaps(picture.height, fitted.height);
    // Intermediate buffer, fitted.width wide and picture.height tall, still premultiplied, so the
    // down pass can average it without weighing colours by alpha a second time.
    std::vector<Premultiplied> rows(size_t{fitted.width} * picture.height);
    for (uint32_t y = 0; y < picture.height; ++y) {
        const uint8_t* line = picture.rgba.data() + size_t{y} * picture.width * 4;
        for (uint32_t x = 0; x < fitted.width; ++x) {
            Premultiplied& sum = rows[size_t{y} * fitted.width + x];
            for (const Tap& tap : across[x]) {
                const uint8_t* old = line + size_t{tap.from} * 4;
                const double alpha = old[3];
                AddPixel(sum, {old[0] * alpha, old[1] * alpha, old[2] * alpha, alpha}, tap.weight);
            }
        }
    }
    fitted.rgba.resize(size_t{fitted.width} * fitted.height * 4);
    for (uint32_t y = 0; y < fitted.height; ++y) {
        for (uint32_t x = 0; x < fitted.width; ++x) {
            Premultiplied sum{};
            for (const Tap& tap : down[y])
                AddPixel(sum, rows[size_t{tap.from} * fitted.width + x], tap.weight);
            uint8_t* pixel = fitted.rgba.data() + (size_t{y} * fitted.width + x) * 4;
            const double alpha = sum[3];
            for (size_t c = 0; c < 3; ++c)
                pixel[c] = alpha > 0 ? Channel(sum[c] / alpha) : 0;
            pixel[3] = Channel(alpha);
        }
    }
    return fitted;
}

Picture ContactSheet(const std::vector<Picture>& fitted, const SheetLayout& layout) {
    const size_t count = std::min(fitted.size(), kContactSheetLimit);
    if (count == 0 || layout.cell == 0 || layout.columns == 0)
        return {};
    const auto columns = static_cast<uint32_t>(std::min<size_t>(count, layout.columns));
    // Rounds up. Example: 10 pictures in 8 columns make 2 rows; with cell 128 and gap 4 the pitch
    // is 132 and the sheet is 8*132-4 = 1052 wide.
    const auto rows = static_cast<uint32_t>((count + columns - 1) / columns);
    const uint32_t pitch = layout.cell + layout.gap;
    Picture sheet;
    sheet.width = columns * pitch - layout.gap;
    sheet.height = rows * pitch - layout.gap;
    sheet.rgba.assign(size_t{sheet.width} * sheet.height * 4, 0);
    for (size_t i = 0; i < count; ++i) {
        const Picture& picture = fitted[i];
        const uint32_t width = std::min(picture.width, layout.cell);
        const uint32_t height = std::min(picture.height, layout.cell);
        // A picture whose pixel buffer is shorter than its stated size is skipped, and its cell
        // stays transparent.
        if (picture.rgba.size() < size_t{picture.width} * picture.height * 4)
            continue;
        // Integer halving rounds down, which is what puts an odd leftover pixel on the right and
        // bottom. Example: cell 128 and width 63 give an offset of 32.
        const uint32_t left =
            static_cast<uint32_t>(i % columns) * pitch + (layout.cell - width) / 2;
        const uint32_t top =
            static_cast<uint32_t>(i / columns) * pitch + (layout.cell - height) / 2;
        for (uint32_t y = 0; y < height; ++y) {
            const auto from = picture.rgba.begin() + static_cast<ptrdiff_t>(y) * picture.width * 4;
            std::copy(from, from + static_cast<ptrdiff_t>(width) * 4,
                      sheet.rgba.begin() +
                          static_cast<ptrdiff_t>((size_t{top + y} * sheet.width + left) * 4));
        }
    }
    return sheet;
}

}  // namespace varnhold::formats
