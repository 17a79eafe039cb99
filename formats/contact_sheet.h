#pragma once

// A contact sheet: many pictures, each scaled down or up to fit a square cell keeping its
// aspect, laid out in a grid row by row, on a transparent background. Each picture is scaled on
// its own first (FitPicture), so a caller holds one full-size picture at a time.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/package_contents.h"

namespace varnhold::formats {

struct SheetLayout {
    uint32_t cell = 128;   // a cell's side, and the longest side of each picture in it
    uint32_t columns = 8;  // cells a row at most
    uint32_t gap = 4;      // transparent pixels between two cells, none around the sheet
};

// The most pictures one sheet holds.
inline constexpr size_t kContactSheetLimit = 64;

// `picture` scaled so that its longer side is `side` and the other keeps the aspect (rounded,
// at least 1). Each new pixel is the average of the area of the old ones it covers, weighted
// by their alpha, so transparent pixels lend no colour to their neighbours (and one wholly
// transparent is black). A picture already of that size is kept as it is; an empty one (or one
// whose pixels do not fill its size) gives an empty picture.
Picture FitPicture(const Picture& picture, uint32_t side);

// The sheet of `fitted` (pictures no larger than the layout's cell, from FitPicture), at most
// kContactSheetLimit of them: min(count, columns) cells wide, as many rows as they fill, each
// picture centred in its cell (half a pixel nearer the top left where it cannot be exactly).
// A larger picture is cut to the cell. Empty for none.
Picture ContactSheet(const std::vector<Picture>& fitted, const SheetLayout& layout = {});

}  // namespace varnhold::formats
