// varnhold-cli preview: PNG files of maps' screenshots and texture packages' contact sheets,
// run as a child process on fixture games whose cached files are written test packages, the
// PNG files read back with libspng. No Qt, so that it runs under Wine with the programs below
// the window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "formats/package_contents.h"
#include "tests/support/cache_snapshot.h"
#include "tests/support/cached_pictures.h"
#include "tests/support/cli_process.h"
#include "tests/support/fixture_game.h"
#include "tests/support/png_reading.h"
#include "tests/support/temp_folder.h"

namespace varnhold {
namespace {

namespace fs = std::filesystem;
using formats::Picture;

// Runs the built varnhold-cli as a child process with a prefix folder that does not exist, and
// returns its exit status and both output streams.
test::CliOutcome RunCli(const std::vector<std::string>& args) {
    return test::RunProgram(VARNHOLD_CLI, args, "/nonexistent/varnhold-test-prefix");
}

// A game whose cache holds `files`, and a folder beside it for the pictures.
class PictureGame {
public:
    // Writes the fixture game before any picture is made; Folder() reads temp_, which is ready
    // here only because temp_ is declared before cache_.
    explicit PictureGame(const std::vector<test::CachedFile>& files)
        : cache_(test::MakeGameFolder(Folder(), files)) {}
    std::string Folder() const { return temp_ / "game"; }
    std::string Pictures() const { return temp_ / "pictures"; }
    std::string Picture(const std::string& name) const { return temp_ / ("pictures/" + name); }
    // The cache path as MakeGameFolder returned it; tests append names such as cache.ini straight
    // onto it, so it ends in a separator.
    const std::string& Cache() const { return cache_; }

    // Puts the command, the game and the --to folder in front of the caller's names; args is a
    // copy, so the caller's vector is left as it was.
    test::CliOutcome Preview(std::vector<std::string> args) const {
        args.insert(args.begin(), {"preview", "--game", Folder(), "--to", Pictures()});
        return RunCli(args);
    }

private:
    // Declared before cache_, so it exists when the constructor's initializer builds the game
    // inside it.
    test::TempFolder temp_;
    std::string cache_;
};

// Decodes the whole file as PNG; each test asserts that the optional holds a value before reading
// its width, height or rgba.
std::optional<Picture> ReadPicture(const std::string& path) {
    return test::ReadPng(test::ReadFile(path));
}

// Each line followed by "\n".
std::string JoinedLines(const std::vector<std::string>& lines) {
    // For {"a", "b"} this gives "a\nb\n"; an empty list gives the empty string, which matches a
    // run that prints nothing.
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// ---------------------------------------------------------------------------------------------
// preview

TEST(CliPreview, WritesAMapsScreenshotPixelForPixel) {
    // The first engine's palette, and a later game's colours reached through a material
    // sequence.
    test::TestMap later;
    // A version-128 map whose screenshot is reached through a material sequence, so its 32 × 16
    // pixels come out as the colour pattern rather than the palette one.
    later.version = 128;
    later.route = test::ScreenshotRoute::Sequence;
    later.screenshot = test::PatternTexture("Shot", 5, 32, 16);
    PictureGame game(
        {test::CachedMap("DM-Deck.unr", test::DeckMap()), test::CachedMap("CTF-Later.ut2", later)});

    // A name matches in any letter case and without its extension, as "dm-deck" finds DM-Deck.unr;
    // each picture takes the file's name with .png in place of its extension.
    const test::CliOutcome result = game.Preview({"dm-deck", "CTF-Later.ut2"});

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out,
              JoinedLines({"previewed DM-Deck.unr -> " + game.Picture("DM-Deck.png"),
                           "previewed CTF-Later.ut2 -> " + game.Picture("CTF-Later.png")}));
    const std::optional<Picture> deck = ReadPicture(game.Picture("DM-Deck.png"));
    ASSERT_TRUE(deck);
    EXPECT_EQ(deck->width, 16u);
    EXPECT_EQ(deck->height, 8u);
    // The deck map's 16 × 8 palette screenshot must come out byte for byte, unscaled.
    EXPECT_EQ(deck->rgba, test::PalettePatternPixels(16, 8));
    const std::optional<Picture> later32 = ReadPicture(game.Picture("CTF-Later.png"));
    ASSERT_TRUE(later32);
    EXPECT_EQ(later32->width, 32u);
    EXPECT_EQ(later32->height, 16u);
    EXPECT_EQ(later32->rgba, test::ColourPatternPixels(32, 16));
}

TEST(CliPreview, WritesAContactSheetOfATexturePackage) {
    PictureGame game({test::CachedTextures(
        "Walls.utx",
        {test::PatternTexture("Small", 0, 16, 16), test::PatternTexture("Wide", 0, 256, 128),
         test::PatternTexture("Odd", 99, 8, 8), test::PatternTexture("Tall", 0, 64, 128)})});

    const test::CliOutcome result = game.Preview({"Walls.utx"});

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, JoinedLines({"previewed Walls.utx -> " + game.Picture("Walls.png")}));
    const std::optional<Picture> sheet = ReadPicture(game.Picture("Walls.png"));
    ASSERT_TRUE(sheet);
    // Three cells of 128 with 4 pixels between them: the format not shown is left out.
    ASSERT_EQ(sheet->width, 3u * 128 + 2 * 4);
    ASSERT_EQ(sheet->height, 128u);
    // Copies the four RGBA bytes of sheet pixel (x, y), row after row: (1, 0) starts at byte 4.
    // size_t{y} makes the product size_t.
    const auto pixel = [&](uint32_t x, uint32_t y) {
        const size_t at = (size_t{y} * sheet->width + x) * 4;
        return std::vector<uint8_t>(sheet->rgba.begin() + at, sheet->rgba.begin() + at + 4);
    };
    // Small, 16 × 16, fills its cell 8 times enlarged: each of its pixels an 8 × 8 block.
    const std::vector<uint8_t> small = test::PalettePatternPixels(16, 16);
    for (const auto& [x, y] :
         std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {127, 127}, {9, 70}}) {
        // Sheet pixel (x, y) shows source pixel (x / 8, y / 8): (9, 70) reads source (1, 8), whose
        // bytes start at (8 × 16 + 1) × 4 = 516.
        const size_t at = (size_t{y / 8} * 16 + x / 8) * 4;
        EXPECT_EQ(pixel(x, y), std::vector<uint8_t>(small.begin() + at, small.begin() + at + 4))
            << x << "," << y;
    }
    // Wide, 256 × 128, is 128 × 64 in the middle of the second cell; Tall 64 × 128 the third.
    EXPECT_EQ(pixel(132, 31)[3], 0);
    // Wide is halved to 128 × 64 and centred with 32 empty rows above and below: opaque from row
    // 32 through 95 in columns 132 to 259, transparent at rows 31 and 96.
    EXPECT_EQ(pixel(132, 32)[3], 255);
    EXPECT_EQ(pixel(259, 95)[3], 255);
    EXPECT_EQ(pixel(259, 96)[3], 0);
    // Tall fits at its own size and is centred across the third cell: opaque in columns 296
    // through 359, transparent at 295 and 360.
    EXPECT_EQ(pixel(264 + 31, 64)[3], 0);
    EXPECT_EQ(pixel(264 + 32, 0)[3], 255);
    EXPECT_EQ(pixel(264 + 95, 127)[3], 255);
    EXPECT_EQ(pixel(264 + 96, 64)[3], 0);
    // Column 130 lies in the 4-pixel gap between the first two cells, and every byte there, alpha
    // included, is zero.
    EXPECT_EQ(pixel(130, 64), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(CliPreview, TellsWhyAFileHasNoPictureAndDoesTheOthers) {
    test::TestMap bare;
    bare.title = "Bare";
    // A version between the engines' whose objects are not read.
    test::TestMap v100 = test::DeckMap();
    v100.version = 100;
    test::CachedFile cut = test::CachedMap("DM-Cut.unr", test::DeckMap());
    // Halving the map's bytes leaves a package that ends early, which is reported as cut short.
    cut.bytes.resize(cut.bytes.size() / 2);
    // A raw text entry, a code package, and a texture package of only the format not shown sit
    // among the maps, so each kind of refusal appears once.
    PictureGame game({test::CachedMap("DM-Bare.unr", bare),
                      cut,
                      {"R1", "Readme.txt", "read me"},
                      test::CachedPackage("Code.u", test::PackageNeeding("Code.u", {"Core"})),
                      test::CachedTextures("Odd.utx", {test::PatternTexture("Odd", 99, 8, 8)}),
                      test::CachedMap("DM-V100.unr", v100),
                      test::CachedMap("DM-Deck.unr", test::DeckMap())});
    // Taken before the run and compared at the end: preview writes nothing into the cache, even
    // for the files it fails on.
    const test::FolderSnapshot before(game.Cache());

    // nothing* matches no cached file. DM-Deck comes last, so the run must go on past every
    // failure to reach it.
    const test::CliOutcome result = game.Preview(
        {"DM-Bare", "DM-Cut.unr", "Readme.txt", "Code", "Odd", "DM-V100", "nothing*", "DM-Deck"});

    // Status 1 says some names failed while the run went on; usage errors exit 2 instead.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, JoinedLines({"previewed DM-Deck.unr -> " + game.Picture("DM-Deck.png")}));
    const std::string err = result.err;
    // The messages are found by searching, so their order on stderr is not pinned; the cut-short
    // message is matched without its end, which leaves room for detail after it.
    EXPECT_NE(err.find("varnhold-cli: no cached file matches nothing*\n"), std::string::npos)
        << err;
    EXPECT_NE(err.find("varnhold-cli: DM-Bare.unr has no screenshot\n"), std::string::npos) << err;
    EXPECT_NE(err.find("varnhold-cli: DM-Cut.unr: cut short"), std::string::npos) << err;
    EXPECT_NE(err.find("varnhold-cli: Readme.txt has no picture: it is not a package\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("varnhold-cli: Code.u has no picture: it is no map and holds no "
                       "textures\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("varnhold-cli: Odd.utx: none of its textures is in a format shown\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("varnhold-cli: DM-V100.unr: the objects of package version 100 are not "
                       "shown\n"),
              std::string::npos)
        << err;
    // Only the picture that succeeded may stand in the folder: no failed file leaves a partial or
    // empty PNG.
    std::vector<std::string> written;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::u8path(game.Pictures())))
        written.push_back(entry.path().filename().string());
    EXPECT_EQ(written, std::vector<std::string>{"DM-Deck.png"});
    EXPECT_EQ(test::FolderSnapshot(game.Cache()), before);
}

TEST(CliPreview, ReplacesAPictureOnlyAsOverwriteSays) {
    PictureGame game({test::CachedMap("DM-Deck.unr", test::DeckMap())});
    fs::create_directories(fs::u8path(game.Pictures()));
    // The file there in another letter case is the one asked about, as for a copy.
    const std::string old = game.Picture("dm-deck.PNG");
    // Three bytes that are not a PNG, so a later read shows whether the file was replaced.
    std::ofstream(fs::u8path(old), std::ios::binary) << "old";

    // No terminal to ask on: kept, as never keeps it.
    for (const std::vector<std::string>& overwrite :
         {std::vector<std::string>{}, {"--overwrite", "never"}, {"--overwrite", "ask"}}) {
        // The overwrite choice goes before the name; the default, never, and ask without a
        // terminal each keep the file, and keeping exits 0.
        std::vector<std::string> args = overwrite;
        args.push_back("DM-Deck");
        const test::CliOutcome kept = game.Preview(args);
        EXPECT_EQ(kept.status, 0) << kept.err;
        EXPECT_EQ(kept.out, JoinedLines({"kept DM-Deck.unr"}));
        EXPECT_EQ(test::ReadFile(old), "old");
    }

    // The replacement is written into the file already there, so the line names dm-deck.PNG and
    // not a new DM-Deck.png.
    const test::CliOutcome replaced = game.Preview({"--overwrite", "always", "DM-Deck"});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(replaced.out, JoinedLines({"previewed DM-Deck.unr -> " + old}));
    const std::optional<Picture> picture = ReadPicture(old);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->rgba, test::PalettePatternPixels(16, 8));
    // Exactly one entry: the new picture took the old file's place instead of standing beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::u8path(game.Pictures())),
                            fs::directory_iterator()),
              1);
}

TEST(CliPreview, UsageErrorsAndAFolderInTheCacheWriteNothing) {
    PictureGame game({test::CachedMap("DM-Deck.unr", test::DeckMap())});
    const test::FolderSnapshot before(game.Cache());
    struct Case {
        std::vector<std::string> args;
        std::string err;  // the start of the message
    };
    // Missing --to, missing NAME, an unknown --overwrite value, and a --to inside the cache;
    // Cache() ends in a separator, so appending pictures names a folder within it.
    const std::vector<Case> cases = {
        {{"preview", "--game", game.Folder(), "DM-Deck"}, "varnhold-cli: --to is required"},
        {{"preview", "--game", game.Folder(), "--to", game.Pictures()},
         "varnhold-cli: NAME is required"},
        {{"preview", "--game", game.Folder(), "--to", game.Pictures(), "--overwrite", "maybe",
          "DM-Deck"},
         "varnhold-cli: --overwrite takes ask, always or never, not maybe"},
        {{"preview", "--game", game.Folder(), "--to", game.Cache() + "pictures", "DM-Deck"},
         "varnhold-cli: " + game.Cache() + "pictures is inside the game's cache folder"},
    };
    for (const Case& c : cases) {
        const test::CliOutcome result = RunCli(c.args);
        // Each usage error exits 2, and its message starts with the case's text.
        EXPECT_EQ(result.status, 2) << c.err;
        EXPECT_TRUE(result.err.starts_with(c.err)) << result.err;
        EXPECT_EQ(result.out, "");
    }
    // None of the usage errors created the --to folder.
    EXPECT_FALSE(fs::exists(fs::u8path(game.Pictures())));
    EXPECT_EQ(test::FolderSnapshot(game.Cache()), before);

    // No readable index: a usage-class failure, as for the other commands.
    fs::remove(fs::u8path(game.Cache() + "cache.ini"));
    // With cache.ini gone, the run fails before it makes the pictures folder.
    const test::CliOutcome noIndex = game.Preview({"DM-Deck"});
    EXPECT_EQ(noIndex.status, 2);
    EXPECT_NE(noIndex.err, "");
    EXPECT_FALSE(fs::exists(fs::u8path(game.Pictures())));
}

}  // namespace
}  // namespace varnhold
