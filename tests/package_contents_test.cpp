// What a package holds: a map's facts in both engines' forms, its screenshot through the later
// games' materials, texture packages' pictures, damaged packages each with its fault, and the
// real packages of the conformance set.

#include <gtest/gtest.h>
#include <spng.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/files/package_contents_file.h"
#include "formats/package_contents.h"
#include "tests/support/conformance.h"
#include "tests/support/package_writer.h"
#include "tests/support/temp_folder.h"

namespace varnhold::formats {
namespace {

using test::ScreenshotRoute;
using test::TestMap;
using test::TestTexture;
using test::TestTexturePackage;

// Counts the bytes read, to show a question reads a small share of a large package.
class CountingBytes : public MemoryPackageBytes {
public:
    using MemoryPackageBytes::MemoryPackageBytes;
    // Forwards each read to the memory bytes and adds only a positive count, so a read that
    // returns zero or a negative result leaves the total as it was.
    long long ReadAt(uint64_t offset, char* out, size_t length) const override {
        const long long got = MemoryPackageBytes::ReadAt(offset, out, length);
        if (got > 0)
            read += static_cast<uint64_t>(got);
        return got;
    }
    // Mutable because ReadAt is const. It is the running total over every read since construction
    // and is never reset, so a test's figure covers all the questions asked of one reader.
    mutable uint64_t read = 0;
};

// Fails the current test on any package fault, streaming the problem text, and then returns an
// empty PackageContents in place of a missing one. The caller's later checks then fail on their
// own instead of the test stopping here.
PackageContents ContentsOf(const std::string& bytes) {
    const MemoryPackageBytes memory(bytes);
    const PackageContentsReader reader(memory);
    const ContentsReading reading = reader.Contents();
    EXPECT_EQ(reading.fault, PackageFault::None) << reading.problem;
    return reading.contents.value_or(PackageContents{});
}

// Gives the whole PictureReading, fault and problem included, so the caller decides which outcome
// it expects.
PictureReading ScreenshotOf(const std::string& bytes) {
    const MemoryPackageBytes memory(bytes);
    return PackageContentsReader(memory).Screenshot();
}

// Pictures are four bytes per pixel, row after row with no padding. Pixel (1,1) of a 2-wide
// picture starts at (1*2+1)*4 = 12. y is widened to size_t before the multiply so a large picture
// cannot overflow 32 bits. There is no bounds check, so x and y must lie inside the picture.
std::array<uint8_t, 4> ContentsPixel(const Picture& picture, uint32_t x, uint32_t y) {
    const size_t i = (size_t{y} * picture.width + x) * 4;
    return {picture.rgba[i], picture.rgba[i + 1], picture.rgba[i + 2], picture.rgba[i + 3]};
}

// A map's facts in one line, "-" for each one unset: title|author|players|game type|enter
// text|screenshot (name WxH format).
std::string FactsLine(const PackageContents& contents) {
    // A package without map facts gives this fixed text, so comparing against a full facts line
    // fails plainly.
    if (!contents.map)
        return "no map";
    const MapFacts& map = *contents.map;
    std::string line;
    // Each of the five optional facts is followed by a bar, so the screenshot part always comes
    // sixth, even when every fact is unset.
    for (const auto& fact : {map.title, map.author, map.players, map.gameType, map.enterText})
        line += fact.value_or("-") + "|";
    if (!map.screenshot)
        return line + "-";
    const TextureFacts& shot = *map.screenshot;
    // For example "Shot 16x8 P8". " (not shown)" is added only when the reader marks the texture
    // as one it will not draw.
    return line + shot.name + " " + std::to_string(shot.width) + "x" + std::to_string(shot.height) +
           " " + shot.format + (shot.shown ? "" : " (not shown)");
}

TEST(PackageContents, MapsOfBothEnginesGiveTheirFacts) {
    TestMap first;
    first.title = "Deck Sixteen";
    first.author = "Elliot Cannon";
    first.players = "8-16 players";
    first.gameType = "Botpack.DeathMatchPlus";  // a class reference in the file
    first.enterText = "Welcome aboard";
    first.screenshot = TestTexture{.name = "Shot", .width = 16, .height = 8};
    // With the version and format left unset, the map is written in the earlier engine's form and
    // the screenshot comes out as P8. That screenshot is the package's only texture, hence a count
    // of 1.
    PackageContents contents = ContentsOf(test::WriteMap(first));
    EXPECT_EQ(FactsLine(contents),
              "Deck Sixteen|Elliot Cannon|8-16 players|Botpack.DeathMatchPlus|Welcome aboard|"
              "Shot 16x8 P8");
    EXPECT_EQ(contents.textureCount, 1u);

    TestMap later;
    // Version 128 is the later engine's form. The enter text stays unset, so its field reads "-",
    // and format 3 is reported as DXT1.
    later.version = 128;
    later.title = "Dëck ☃ 𝄞";  // UTF-16 in the file, a pair for the last
    later.author = "Ann";
    later.players = "4-10";  // IdealPlayerCountMin and Max
    later.gameType = "XGame.xDeathMatch";
    later.screenshot = TestTexture{.name = "Shot", .format = 3, .width = 512, .height = 256};
    later.route = ScreenshotRoute::Sequence;
    contents = ContentsOf(test::WriteMap(later));
    EXPECT_EQ(FactsLine(contents), "Dëck ☃ 𝄞|Ann|4-10|XGame.xDeathMatch|-|Shot 512x256 DXT1");
}

// Across versions 61, 69 and 128, LevelInfo's own title wins. Author and players, unset there,
// come from LevelSummary. Neither object gives a game type or screenshot here, so both stay unset.
TEST(PackageContents, WhatLevelInfoLeavesUnsetComesFromLevelSummary) {
    for (const uint16_t version : {61, 69, 128}) {
        SCOPED_TRACE(version);
        TestMap map;
        map.version = version;
        map.title = "Info's title";
        map.summary = {.title = "Summary's title", .author = "Summary's author", .players = "2-4"};
        const PackageContents contents = ContentsOf(test::WriteMap(map));
        ASSERT_TRUE(contents.map);
        EXPECT_EQ(contents.map->title, "Info's title");
        EXPECT_EQ(contents.map->author, "Summary's author");
        EXPECT_EQ(contents.map->players, "2-4");
        EXPECT_EQ(contents.map->gameType, std::nullopt);
        EXPECT_EQ(contents.map->screenshot, std::nullopt);
    }
}

// Each route places the screenshot behind a different material kind. Cycle and Import must give no
// screenshot: the contents leave it unset and the picture question reports NoPicture with a fixed
// text. Both questions read the same written bytes.
TEST(PackageContents, ScreenshotIsFollowedThroughMaterials) {
    const struct {
        ScreenshotRoute route;
        bool found;
    } cases[] = {
        {ScreenshotRoute::Texture, true},    {ScreenshotRoute::Sequence, true},
        {ScreenshotRoute::Shader, true},     {ScreenshotRoute::Combiner, true},
        {ScreenshotRoute::FinalBlend, true}, {ScreenshotRoute::Cycle, false},
        {ScreenshotRoute::Import, false},
    };
    for (const auto& c : cases) {
        // The enum class is traced by its integer value, since gtest cannot print it otherwise.
        SCOPED_TRACE(static_cast<int>(c.route));
        TestMap map;
        map.version = 128;
        map.title = "Materials";
        map.screenshot = TestTexture{.name = "ShotTex", .format = 5, .width = 4, .height = 4};
        map.route = c.route;
        const std::string bytes = test::WriteMap(map);
        const PackageContents contents = ContentsOf(bytes);
        ASSERT_TRUE(contents.map);
        EXPECT_EQ(contents.map->title, "Materials");
        const PictureReading shot = ScreenshotOf(bytes);
        if (c.found) {
            ASSERT_TRUE(contents.map->screenshot);
            EXPECT_EQ(contents.map->screenshot->name, "ShotTex");
            ASSERT_EQ(shot.fault, PictureFault::None) << shot.problem;
            EXPECT_EQ(shot.picture->width, 4u);
        } else {
            EXPECT_EQ(contents.map->screenshot, std::nullopt);
            EXPECT_EQ(shot.fault, PictureFault::NoPicture);
            EXPECT_EQ(shot.problem, "has no screenshot");
        }
    }
}

// The four pixels hold indexes 0, 1, 128 and 255 in row order. With the palette rule above, 128
// gives (128, 127, 64) and 255 gives (255, 0, 127).
TEST(PackageContents, PalettedScreenshotWithAndWithoutMask) {
    // Colour i of the test palette is (i, 255 - i, i / 2, 255).
    for (const bool masked : {false, true}) {
        SCOPED_TRACE(masked);
        TestMap map;
        map.screenshot = TestTexture{.name = "Shot",
                                     .width = 2,
                                     .height = 2,
                                     .pixels = std::string("\x00\x01\x80\xFF", 4),
                                     .masked = masked};
        const PictureReading shot = ScreenshotOf(test::WriteMap(map));
        ASSERT_EQ(shot.fault, PictureFault::None) << shot.problem;
        ASSERT_EQ(shot.picture->width, 2u);
        ASSERT_EQ(shot.picture->height, 2u);
        // Masking makes only palette index 0 transparent. Every other colour keeps alpha 255.
        const uint8_t alpha0 = masked ? 0 : 255;
        EXPECT_EQ(ContentsPixel(*shot.picture, 0, 0), (std::array<uint8_t, 4>{0, 255, 0, alpha0}));
        EXPECT_EQ(ContentsPixel(*shot.picture, 1, 0), (std::array<uint8_t, 4>{1, 254, 0, 255}));
        EXPECT_EQ(ContentsPixel(*shot.picture, 0, 1), (std::array<uint8_t, 4>{128, 127, 64, 255}));
        EXPECT_EQ(ContentsPixel(*shot.picture, 1, 1), (std::array<uint8_t, 4>{255, 0, 127, 255}));
    }
}

TEST(PackageContents, Rgba8AndDxt1ScreenshotsOfBothEngines) {
    for (const uint16_t version : {69, 128}) {
        SCOPED_TRACE(version);
        TestMap map;
        map.version = version;
        // B, G, R, A in the file.
        map.screenshot = TestTexture{.name = "Shot",
                                     .format = 5,
                                     .width = 2,
                                     .height = 1,
                                     .pixels = std::string("\x10\x20\x30\x40\x01\x02\x03\x04", 8)};
        // The first stored pixel, bytes 10 20 30 40 as B, G, R, A, must come out as R, G, B, A: 30
        // 20 10 40.
        PictureReading shot = ScreenshotOf(test::WriteMap(map));
        ASSERT_EQ(shot.fault, PictureFault::None) << shot.problem;
        EXPECT_EQ(ContentsPixel(*shot.picture, 0, 0),
                  (std::array<uint8_t, 4>{0x30, 0x20, 0x10, 0x40}));
        EXPECT_EQ(ContentsPixel(*shot.picture, 1, 0), (std::array<uint8_t, 4>{3, 2, 1, 4}));

        // One block: colour 0 pure red (565 0xF800), colour 1 blue, every index 0.
        map.screenshot = TestTexture{.name = "Shot",
                                     .format = 3,
                                     .width = 4,
                                     .height = 4,
                                     .pixels = std::string("\x00\xF8\x1F\x00\x00\x00\x00\x00", 8)};
        // The block's two 565 colours are stored little-endian, F800 then 001F. Colour 0 above
        // colour 1 selects the opaque four-colour mode. With every index 0, all 16 pixels are red,
        // 31 scaled to 255. The last pixel, (3,3), checks that the whole block is filled.
        shot = ScreenshotOf(test::WriteMap(map));
        ASSERT_EQ(shot.fault, PictureFault::None) << shot.problem;
        EXPECT_EQ(ContentsPixel(*shot.picture, 3, 3), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    }
}

TEST(PackageContents, TexturePackageListsItsTexturesAndEachDecodes) {
    TestTexturePackage package;
    package.textures = {{.name = "Wall", .width = 64, .height = 32},
                        {.name = "Floor", .format = 3, .width = 128, .height = 128},
                        {.name = "Glow", .format = 5, .width = 16, .height = 16},
                        {.name = "Odd", .format = 12, .width = 8, .height = 8}};
    const std::string bytes = test::WriteTextures(package);
    const MemoryPackageBytes memory(bytes);
    const PackageContentsReader reader(memory);
    // The argument caps the listed textures at 3, while textureCount still counts all 4. The
    // listed ones follow the package order, so Floor is at index 1.
    const ContentsReading reading = reader.Contents(3);
    ASSERT_EQ(reading.fault, PackageFault::None) << reading.problem;
    EXPECT_EQ(reading.contents->map, std::nullopt);
    EXPECT_EQ(reading.contents->textureCount, 4u);
    ASSERT_EQ(reading.contents->textures.size(), 3u);
    const TextureFacts& floor = reading.contents->textures[1];
    EXPECT_EQ(floor.name, "Floor");
    EXPECT_EQ(floor.format, "DXT1");
    EXPECT_EQ(floor.width, 128u);
    for (const TextureFacts& texture : reading.contents->textures) {
        SCOPED_TRACE(texture.name);
        // Each listed texture is decoded through its exportIndex, and each picture must have the
        // size its facts give.
        const PictureReading picture = reader.Texture(texture.exportIndex);
        ASSERT_EQ(picture.fault, PictureFault::None) << picture.problem;
        EXPECT_EQ(picture.picture->width, texture.width);
        EXPECT_EQ(picture.picture->height, texture.height);
    }
    const ContentsReading all = reader.Contents();
    ASSERT_EQ(all.contents->textures.size(), 4u);
    // An unknown format number is named as such and marked not shown, and asking for its picture
    // gives NotShown, not a guessed decoding.
    EXPECT_EQ(all.contents->textures[3].format, "format 12");
    EXPECT_FALSE(all.contents->textures[3].shown);
    EXPECT_EQ(reader.Texture(all.contents->textures[3].exportIndex).fault, PictureFault::NotShown);
    // A place that holds no texture (the first palette) is none.
    EXPECT_EQ(reader.Texture(0).fault, PictureFault::NoPicture);
    // An index past the export table gives NoPicture as well.
    EXPECT_EQ(reader.Texture(99).fault, PictureFault::NoPicture);
}

// The question a damaged package is asked, and what it must answer.
enum class Asked { Contents, Screenshot };

// One damaged package and its expected answers. Contents cases are asked both questions;
// Screenshot cases are asked only for their screenshot.
struct DamagedCase {
    const char* name;
    std::string bytes;
    Asked asked;
    PackageFault fault;    // for the contents, and a screenshot's package fault
    PictureFault picture;  // for a screenshot
    std::string problem;   // the start of the problem's text
};

// 1567 as a problem's words give it: 1,567.
std::string CommaGrouped(size_t number) {
    // Puts a comma before every digit that has a multiple of three digits after it, except the
    // first. For 1567 (4 digits), the comma goes before index 1 (3 digits follow), giving 1,567. A
    // 3-digit number gets none.
    std::string digits = std::to_string(number);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i)
        grouped += (i > 0 && (digits.size() - i) % 3 == 0 ? "," : "") + digits.substr(i, 1);
    return grouped;
}

std::vector<DamagedCase> DamagedCases() {
    // Every case is derived from one sound map, whose written form also gives the offsets of its
    // tables and of each export's data offset.
    std::vector<DamagedCase> cases;
    TestMap sound;
    sound.title = "Sound";
    sound.screenshot = TestTexture{.name = "Shot", .width = 8, .height = 8};
    const test::TestPackage soundPackage = test::MapPackage(sound);
    const test::WrittenPackage written = test::WritePackage(soundPackage);

    // How far the file goes, and the least it needs: the table's end by its smallest entries.
    const auto cut = [&](const char* name, size_t at) {
        // Keeps only the first `at` bytes. Only the prefix of the message is checked, so the
        // needed size it goes on to name is not. The screenshot question fails on the package too,
        // hence PictureFault::Package.
        cases.push_back({name, written.bytes.substr(0, at), Asked::Contents, PackageFault::CutShort,
                         PictureFault::Package,
                         "cut short after " + CommaGrouped(at) + " of at least "});
    };
    // Each cut lands a few bytes past the start of its table, so the file ends inside that table.
    cut("cut in the name table", written.nameTableAt + 3);
    cut("cut in the import table", written.importTableAt + 2);
    cut("cut in the export table", written.exportTableAt + 5);

    // An object's data placed past the end of the file (a two-byte offset stays two bytes).
    std::string past = written.bytes;
    const size_t offsetAt = written.exports[0].offsetAt;
    // Overwriting in place keeps the file's length and every later byte where they were, so only
    // the first export's data offset changes. The expected message names the whole file's size as
    // the bytes available.
    past[offsetAt] = static_cast<char>(0x40 | 0x3F);
    past[offsetAt + 1] = static_cast<char>(0x7F);
    cases.push_back({"object past the end", past, Asked::Contents, PackageFault::CutShort,
                     PictureFault::Package,
                     "cut short after " + CommaGrouped(past.size()) + " of at least "});

    test::TestPackage reference = soundPackage;
    // Only the Screenshot property is redirected, to an object number no table holds.
    for (test::TestProperty& property : reference.exports[0].properties) {
        if (property.name == "Screenshot")
            property.reference = 99;
    }
    cases.push_back({"reference out of range", test::WritePackage(reference).bytes, Asked::Contents,
                     PackageFault::Damaged, PictureFault::Package,
                     "damaged: object reference 99 out of range"});

    test::TestPackage size = soundPackage;
    // The Title property, the second in this map's order, declares 5000 bytes, more than its
    // object holds.
    size.exports[0].properties[1].declaredSize = 5000;
    cases.push_back({"property past its object", test::WritePackage(size).bytes, Asked::Contents,
                     PackageFault::Damaged, PictureFault::Package,
                     "damaged: property Title reaches past the end of its object"});

    TestMap palette = sound;
    // Only the start "damaged: " is checked for the palette, and only the screenshot question is
    // asked, since the contents need not read the palette.
    palette.screenshot->palette = std::vector<std::array<uint8_t, 4>>(100, {1, 2, 3, 255});
    cases.push_back({"palette of 100 colours", test::WriteMap(palette), Asked::Screenshot,
                     PackageFault::Damaged, PictureFault::Package, "damaged: "});

    TestMap mipmap = sound;
    // Ten bytes of pixels where an 8x8 paletted mipmap, one byte per pixel, needs 64.
    mipmap.screenshot->pixels = std::string(10, '\1');
    cases.push_back({"mipmap larger than its data", test::WriteMap(mipmap), Asked::Screenshot,
                     PackageFault::Damaged, PictureFault::Package,
                     "damaged: the mipmap of Shot is larger than its data"});

    TestMap wide = sound;
    // The package itself is sound, so the package fault is None and only the picture is refused
    // with NotShown.
    wide.screenshot = TestTexture{.name = "Shot", .width = 8192, .height = 1, .smallerMips = 0};
    cases.push_back({"a side past 4096", test::WriteMap(wide), Asked::Screenshot,
                     PackageFault::None, PictureFault::NotShown, "too large to show: 8192x1"});

    TestMap unknown = sound;
    // Version 100 is an unknown version: no package fault, but nothing of its objects is shown.
    unknown.version = 100;
    cases.push_back({"an unknown version", test::WriteMap(unknown), Asked::Screenshot,
                     PackageFault::None, PictureFault::NotShown,
                     "the objects of package version 100 are not shown"});
    return cases;
}

TEST(PackageContents, DamagedPackagesGiveTheirFaultNeverGarbage) {
    // rfind(prefix, 0) == 0 is a starts-with test on the problem text. The screenshot's
    // packageFault must equal the case's fault, also for Screenshot cases, where only the picture
    // path meets the damage.
    for (const DamagedCase& c : DamagedCases()) {
        SCOPED_TRACE(c.name);
        const MemoryPackageBytes memory(c.bytes);
        const PackageContentsReader reader(memory);
        if (c.asked == Asked::Contents) {
            const ContentsReading reading = reader.Contents();
            EXPECT_EQ(reading.fault, c.fault);
            EXPECT_FALSE(reading.contents);
            EXPECT_EQ(reading.problem.rfind(c.problem, 0), 0u) << reading.problem;
        }
        const PictureReading shot = reader.Screenshot();
        EXPECT_FALSE(shot.picture);
        EXPECT_EQ(shot.fault, c.picture);
        EXPECT_EQ(shot.packageFault, c.fault);
        EXPECT_EQ(shot.problem.rfind(c.problem, 0), 0u) << shot.problem;
    }
}

TEST(PackageContents, UnknownVersionShowsNothingRatherThanGuessing) {
    TestMap map;
    map.version = 100;
    map.title = "Somewhere";
    // The bytes and reader exist only inside the lambda; the reading it returns is checked after
    // they are gone.
    const ContentsReading reading = [&] {
        const std::string bytes = test::WriteMap(map);
        const MemoryPackageBytes memory(bytes);
        return PackageContentsReader(memory).Contents();
    }();
    ASSERT_EQ(reading.fault, PackageFault::None);
    // With no fault, the unknown version is reported through shown being false and no map facts,
    // rather than through facts read by a guessed layout.
    EXPECT_FALSE(reading.contents->shown);
    EXPECT_EQ(reading.contents->map, std::nullopt);
}

TEST(PackageContents, PictureQuestionReadsASmallShareOfABigPackage) {
    TestMap map;
    map.title = "Big";
    map.screenshot = TestTexture{.name = "Shot", .format = 3, .width = 64, .height = 64};
    // 4 MiB of another texture, before the screenshot in the file.
    map.textures = {TestTexture{.name = "Huge", .format = 5, .width = 1024, .height = 1024}};
    const std::string bytes = test::WriteMap(map);
    ASSERT_GT(bytes.size(), 4u << 20);
    const CountingBytes counting(bytes);
    const PackageContentsReader reader(counting);
    ASSERT_EQ(reader.Contents().fault, PackageFault::None);
    const PictureReading shot = reader.Screenshot();
    ASSERT_EQ(shot.fault, PictureFault::None) << shot.problem;
    // The count covers both the contents and the screenshot question, and must stay under a
    // twentieth of the file.
    EXPECT_LT(counting.read, bytes.size() / 20);
}

TEST(PackageContents, FileIsReadInPlaceAndToldWhenChanged) {
    const test::TempFolder folder;
    TestMap map;
    map.title = "On disk";
    test::WriteFile(folder / "DM-Disk.unr", test::WriteMap(map));
    std::string error;
    const std::unique_ptr<PackageContentsFile> file =
        PackageContentsFile::Open(folder / "DM-Disk.unr", error);
    ASSERT_TRUE(file) << error;
    const ContentsReading reading = file->reader().Contents();
    ASSERT_EQ(reading.fault, PackageFault::None) << reading.problem;
    EXPECT_EQ(reading.contents->map->title, "On disk");
    // The file was just opened and read, so nothing has changed yet.
    EXPECT_TRUE(file->Unchanged());
    // Another program's write, as its modification time tells (the file stays open: Windows
    // takes no new contents for an open file).
    test::SetModificationTime(folder / "DM-Disk.unr", 86400);
    EXPECT_FALSE(file->Unchanged());

    // A missing file gives a null file and a non-empty error.
    EXPECT_FALSE(PackageContentsFile::Open(folder / "DM-None.unr", error));
    EXPECT_FALSE(error.empty());
}

// The conformance set's real packages, against what an independent reader found in them.

std::optional<Picture> DecodePngFile(const std::string& path) {
    const std::string bytes = test::ReadFile(path);
    // The deleter frees the spng context on every return path.
    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> context(spng_ctx_new(0), spng_ctx_free);
    spng_set_png_buffer(context.get(), bytes.data(), bytes.size());
    spng_ihdr header{};
    size_t size = 0;
    // A header or decoded size that spng cannot give means no picture, so the caller's ASSERT
    // fails instead of comparing garbage.
    if (spng_get_ihdr(context.get(), &header) != 0 ||
        spng_decoded_image_size(context.get(), SPNG_FMT_RGBA8, &size) != 0)
        return std::nullopt;
    // The buffer is sized by spng's RGBA8 size, matching ContentsPixel's four bytes per pixel.
    Picture picture{header.width, header.height, std::vector<uint8_t>(size)};
    if (spng_decode_image(context.get(), picture.rgba.data(), size, SPNG_FMT_RGBA8, 0) != 0)
        return std::nullopt;
    return picture;
}

TEST(PackageContents, RealTexturesMatchTheirPicturesPixelForPixel) {
    const std::string folder = test::ConformancePackagesFolder();
    const std::unique_ptr<PackageContentsFile> file = [&] {
        std::string error;
        return PackageContentsFile::Open(folder + "/Gibber.u", error);
    }();
    ASSERT_TRUE(file);
    const ContentsReading reading = file->reader().Contents();
    ASSERT_EQ(reading.fault, PackageFault::None) << reading.problem;
    EXPECT_EQ(reading.contents->map, std::nullopt);
    ASSERT_EQ(reading.contents->textureCount, 2u);
    std::vector<std::string> names;
    for (const TextureFacts& texture : reading.contents->textures) {
        SCOPED_TRACE(texture.name);
        names.push_back(texture.name);
        EXPECT_EQ(texture.format, "P8");
        EXPECT_EQ(texture.width, 256u);
        EXPECT_EQ(texture.height, 256u);
        const PictureReading picture = file->reader().Texture(texture.exportIndex);
        ASSERT_EQ(picture.fault, PictureFault::None) << picture.problem;
        const std::optional<Picture> expected =
            DecodePngFile(folder + "/Gibber." + texture.name + ".png");
        ASSERT_TRUE(expected);
        ASSERT_EQ(expected->width, 256u);
        ASSERT_EQ(expected->height, 256u);
        // Counts every differing pixel rather than stopping at the first. Only red, green and blue
        // are compared, so alpha may differ.
        size_t differing = 0;
        for (uint32_t y = 0; y < 256; ++y) {
            for (uint32_t x = 0; x < 256; ++x) {
                const auto got = ContentsPixel(*picture.picture, x, y);
                const auto want = ContentsPixel(*expected, x, y);
                if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2])
                    ++differing;
            }
        }
        EXPECT_EQ(differing, 0u);
    }
    // The names must come in the package's own order.
    EXPECT_EQ(names, (std::vector<std::string>{"Gibber_JPulseGun_02", "Gibber_JPulse3rd_01"}));
    EXPECT_TRUE(file->Unchanged());
}

TEST(PackageContents, RealMapTakesItsTitleFromItsSummary) {
    std::string error;
    const std::unique_ptr<PackageContentsFile> file = PackageContentsFile::Open(
        test::ConformancePackagesFolder() + "/1HH-TestBox-Large.unr", error);
    ASSERT_TRUE(file) << error;
    const ContentsReading reading = file->reader().Contents();
    ASSERT_EQ(reading.fault, PackageFault::None) << reading.problem;
    ASSERT_TRUE(reading.contents->map);
    // The title comes from the map's LevelSummary. With no author, no screenshot and no textures,
    // the picture question gives NoPicture.
    EXPECT_EQ(reading.contents->map->title, "Untitled");
    EXPECT_EQ(reading.contents->map->author, std::nullopt);
    EXPECT_EQ(reading.contents->map->screenshot, std::nullopt);
    EXPECT_EQ(reading.contents->textureCount, 0u);
    EXPECT_EQ(file->reader().Screenshot().fault, PictureFault::NoPicture);
}

}  // namespace
}  // namespace varnhold::formats
