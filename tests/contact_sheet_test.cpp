// Contact sheets: pictures fitted to a cell by area averaging weighed by alpha, and laid out in
// a grid, checked against pixels worked out by hand on small pictures and cells.
#include "formats/contact_sheet.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace varnhold::formats {
namespace {

using Rgba = std::array<uint8_t, 4>;

// A picture of `width` × `height` pixels given row by row.
Picture SheetPicture(uint32_t width, uint32_t height, const std::vector<Rgba>& pixels) {
    // Pixels are appended four bytes at a time, so rgba holds width*height*4 bytes only when the
    // caller passes exactly width*height pixels.
    Picture picture{width, height, {}};
    for (const Rgba& pixel : pixels)
        picture.rgba.insert(picture.rgba.end(), pixel.begin(), pixel.end());
    return picture;
}

TEST(FitPicture, AveragesTheAreaEachNewPixelCovers) {
    struct Case {
        const char* what;
        Picture picture;
        uint32_t side;
        Picture expected;
    };
    // `clear` has green 200 but alpha 0, so any leak of a transparent pixel's colour into an
    // average would show up as green.
    const Rgba red{200, 0, 0, 255}, blue{0, 0, 100, 255}, clear{0, 200, 0, 0};
    // Worked: in the first case the right new pixel covers red, blue, blue and blue, giving red
    // 200/4=50 and blue 300/4=75. Red and clear average colour by alpha, leaving red at 200, and
    // alpha (255+0)/2 rounds to 128. Three to two gives each new pixel 1.5 old ones:
    // (0+90*0.5)/1.5=30 and (90*0.5+180)/1.5=150.
    const std::vector<Case> cases = {
        {"halved: each new pixel the mean of two by two",
         SheetPicture(4, 2, {red, red, red, blue, red, red, blue, blue}), 2,
         SheetPicture(2, 1, {red, {50, 0, 75, 255}})},
        {"a transparent pixel lends no colour, only its alpha", SheetPicture(2, 1, {red, clear}), 1,
         SheetPicture(1, 1, {{200, 0, 0, 128}})},
        {"all transparent stays black and transparent", SheetPicture(2, 1, {clear, clear}), 1,
         SheetPicture(1, 1, {{0, 0, 0, 0}})},
        {"a pixel and a half: two thirds and one third",
         SheetPicture(3, 1, {{0, 0, 0, 255}, {90, 0, 0, 255}, {180, 0, 0, 255}}), 2,
         SheetPicture(2, 1, {{30, 0, 0, 255}, {150, 0, 0, 255}})},
        {"doubled: each old pixel four times, the aspect kept", SheetPicture(1, 2, {red, blue}), 4,
         SheetPicture(2, 4, {red, red, red, red, blue, blue, blue, blue})},
        {"already the size: unchanged", SheetPicture(2, 1, {red, clear}), 2,
         SheetPicture(2, 1, {red, clear})},
    };
    for (const Case& c : cases) {
        const Picture fitted = FitPicture(c.picture, c.side);
        EXPECT_EQ(fitted.width, c.expected.width) << c.what;
        EXPECT_EQ(fitted.height, c.expected.height) << c.what;
        EXPECT_EQ(fitted.rgba, c.expected.rgba) << c.what;
    }
}

// The longer side becomes `side` and the shorter side is scaled and rounded. For example, 3×2
// gives 128×85.33, so 85, and 4096×1 gives 128×0.03, raised to 1. Small pictures such as 16×16 are
// enlarged to fill the cell.
TEST(FitPicture, KeepsTheAspectRoundedAndAtLeastAPixel) {
    struct Case {
        uint32_t width, height, side, fittedWidth, fittedHeight;
    };
    const std::vector<Case> cases = {
        {256, 256, 128, 128, 128}, {512, 256, 128, 128, 64}, {3, 2, 128, 128, 85},
        {2, 3, 128, 85, 128},      {16, 16, 128, 128, 128},  {4096, 1, 128, 128, 1},
        {1, 300, 128, 1, 128},
    };
    for (const Case& c : cases) {
        const Picture picture{c.width, c.height,
                              std::vector<uint8_t>(size_t{c.width} * c.height * 4, 255)};
        const Picture fitted = FitPicture(picture, c.side);
        EXPECT_EQ(fitted.width, c.fittedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(fitted.height, c.fittedHeight) << c.width << "x" << c.height;
        EXPECT_EQ(fitted.rgba.size(), size_t{c.fittedWidth} * c.fittedHeight * 4);
    }
    // An empty picture gives no bytes. A picture whose rgba is shorter than width*height*4 (3
    // bytes for 2×2) comes back with width 0.
    EXPECT_EQ(FitPicture({}, 128).rgba.size(), 0u);
    EXPECT_EQ(FitPicture({2, 2, std::vector<uint8_t>(3)}, 128).width, 0u);
}

// The sheet drawn as one letter a pixel: the picture it comes from, '.' for transparent.
std::vector<std::string> Letters(const Picture& sheet, const std::vector<Rgba>& colours) {
    // '?' marks a pixel that is neither all zero nor one of the listed colours, so a stray colour
    // shows up in the diff. A listed colour is checked last and replaces '.'.
    std::vector<std::string> rows(sheet.height, std::string(sheet.width, '?'));
    for (uint32_t y = 0; y < sheet.height; ++y) {
        for (uint32_t x = 0; x < sheet.width; ++x) {
            const uint8_t* pixel = sheet.rgba.data() + (size_t{y} * sheet.width + x) * 4;
            const Rgba rgba{pixel[0], pixel[1], pixel[2], pixel[3]};
            if (rgba == Rgba{0, 0, 0, 0})
                rows[y][x] = '.';
            for (size_t i = 0; i < colours.size(); ++i) {
                if (rgba == colours[i])
                    rows[y][x] = static_cast<char>('a' + i);
            }
        }
    }
    return rows;
}

TEST(ContactSheet, LaysThePicturesOutRowByRowEachCentredInItsCell) {
    const std::vector<Rgba> colours = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {9, 9, 9, 255}};
    const std::vector<Picture> pictures = {
        SheetPicture(3, 3, std::vector<Rgba>(9, colours[0])),
        SheetPicture(1, 3, std::vector<Rgba>(3, colours[1])),
        SheetPicture(3, 2, std::vector<Rgba>(6, colours[2])),
        SheetPicture(2, 2, std::vector<Rgba>(4, colours[3])),
    };
    // Worked: the width is 3 cells of 3 plus 2 gaps of 1, which is 11. Four pictures in three
    // columns take two rows, so the height is 3+1+3=7. Centring rounds down. The 1×3 picture lands
    // at x=4+1=5, while the 3×2 and 2×2 pictures have a one-pixel slack that gives offset 0, so
    // they sit at the top left of their cells.
    const SheetLayout layout{.cell = 3, .columns = 3, .gap = 1};
    const Picture sheet = ContactSheet(pictures, layout);
    ASSERT_EQ(sheet.width, 11u);
    ASSERT_EQ(sheet.height, 7u);
    EXPECT_EQ(Letters(sheet, colours), (std::vector<std::string>{
                                           "aaa..b..ccc",
                                           "aaa..b..ccc",
                                           "aaa..b.....",
                                           "...........",
                                           "dd.........",
                                           "dd.........",
                                           "...........",
                                       }));

    // Fewer pictures than columns: as many cells as pictures.
    EXPECT_EQ(Letters(ContactSheet({pictures[1]}, layout), colours),
              (std::vector<std::string>{".b.", ".b.", ".b."}));
    // With no pictures there are no cells, and the sheet has no bytes.
    EXPECT_EQ(ContactSheet({}, layout).rgba.size(), 0u);
}

TEST(ContactSheet, HoldsAtMostTheLimitOfPictures) {
    const std::vector<Picture> pictures(kContactSheetLimit + 5,
                                        SheetPicture(1, 1, {{1, 2, 3, 255}}));
    // With one-pixel cells, no gap and eight columns, only the first kContactSheetLimit pictures
    // are drawn. The height is therefore limit/8, and every pixel is opaque, because an empty cell
    // would be left transparent.
    const Picture sheet = ContactSheet(pictures, {.cell = 1, .columns = 8, .gap = 0});
    EXPECT_EQ(sheet.width, 8u);
    EXPECT_EQ(sheet.height, kContactSheetLimit / 8);
    for (size_t i = 0; i < sheet.rgba.size(); i += 4)
        EXPECT_EQ(sheet.rgba[i + 3], 255) << i / 4;
    // The default: cells of 128 in rows of 8, 4 transparent pixels between them.
    const Picture full = ContactSheet(pictures);
    // Eight cells of 128 plus seven gaps of 4 give 1052. An equal height means the capped pictures
    // fill eight whole rows.
    EXPECT_EQ(full.width, 8u * 128 + 7 * 4);
    EXPECT_EQ(full.height, 8u * 128 + 7 * 4);
}

}  // namespace
}  // namespace varnhold::formats
