// Pictures written as PNG files: read back with libspng, every pixel and its alpha as it was.
#include "formats/png_image.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/png_reading.h"

namespace varnhold::formats {
namespace {

Picture PngTestPicture(uint32_t width, uint32_t height) {
    Picture picture{width, height, {}};
    for (uint32_t i = 0; i < width * height; ++i) {
        // Every channel differs, and some pixels are transparent with a colour of their own,
        // which a PNG keeps as it is.
        picture.rgba.push_back(static_cast<uint8_t>(i * 37));
        picture.rgba.push_back(static_cast<uint8_t>(255 - i * 11));
        picture.rgba.push_back(static_cast<uint8_t>(i * 101 + 7));
        picture.rgba.push_back(i % 3 == 0 ? 0 : static_cast<uint8_t>(i * 53));
    }
    return picture;
}

TEST(PngImage, ReadsBackAsTheSamePixels) {
    for (const auto& [width, height] :
         std::vector<std::pair<uint32_t, uint32_t>>{{1, 1}, {3, 2}, {2, 7}, {256, 128}}) {
        const Picture picture = PngTestPicture(width, height);
        std::string problem;
        const std::optional<std::string> png = EncodePng(picture, problem);
        ASSERT_TRUE(png) << problem;
        EXPECT_EQ(problem, "");
        EXPECT_EQ(png->substr(0, 8), "\x89PNG\r\n\x1a\n");
        const std::optional<Picture> back = test::ReadPng(*png);
        ASSERT_TRUE(back) << width << "x" << height;
        EXPECT_EQ(back->width, width);
        EXPECT_EQ(back->height, height);
        EXPECT_EQ(back->rgba, picture.rgba) << width << "x" << height;
    }
}

TEST(PngImage, RefusesAPictureWhosePixelsDoNotMatchItsSize) {
    struct Case {
        Picture picture;
        const char* problem;
    };
    const std::vector<Case> cases = {
        {{0, 0, {}}, "the picture is empty"},
        {{0, 4, {}}, "the picture is empty"},
        {{2, 2, std::vector<uint8_t>(15)}, "the picture's pixels do not match its size"},
        {{2, 2, std::vector<uint8_t>(17)}, "the picture's pixels do not match its size"},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_FALSE(EncodePng(c.picture, problem));
        EXPECT_EQ(problem, c.problem);
    }
}

}  // namespace
}  // namespace varnhold::formats
