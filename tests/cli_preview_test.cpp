// varnhold-cli's pictures: info's facts of maps and texture packages, and preview's PNG files,
// run as a child process on fixture games whose cached files are written test packages, the
// PNG files read back with libspng.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "formats/package_contents.h"
#include "tests/support/cache_snapshot.h"
#include "tests/support/cli_output.h"
#include "tests/support/cli_process.h"
#include "tests/support/fixture_game.h"
#include "tests/support/package_writer.h"
#include "tests/support/png_reading.h"
#include "tests/support/temp_folder.h"

namespace varnhold {
namespace {

namespace fs = std::filesystem;
using formats::Picture;
using test::Lines;
using test::ParseJson;
using test::Text;

test::CliOutcome RunCli(const std::vector<std::string>& args) {
    return test::RunProgram(VARNHOLD_CLI, args, "/nonexistent/varnhold-test-prefix");
}

// A cached package stored under its own GUID.
test::CachedFile CachedPackage(const std::string& fileName, test::TestPackage package) {
    package.guid = test::GuidFor(fileName);
    return {test::KeyOf(package.guid), fileName, test::WritePackage(package).bytes};
}

test::CachedFile CachedMap(const std::string& fileName, const test::TestMap& map) {
    return CachedPackage(fileName, test::MapPackage(map));
}

test::CachedFile CachedTextures(const std::string& fileName,
                                const std::vector<test::TestTexture>& textures) {
    return CachedPackage(fileName, test::TexturePackage({.textures = textures}));
}

test::TestTexture Texture(std::string name, uint8_t format, uint32_t width, uint32_t height) {
    test::TestTexture texture;
    texture.name = std::move(name);
    texture.format = format;
    texture.width = width;
    texture.height = height;
    return texture;
}

// A game whose cache holds `files`, and a folder beside it for the pictures.
class PictureGame {
public:
    explicit PictureGame(const std::vector<test::CachedFile>& files)
        : cache_(test::MakeGameFolder(Folder(), files)) {}
    std::string Folder() const { return temp_ / "game"; }
    std::string Pictures() const { return temp_ / "pictures"; }
    std::string Picture(const std::string& name) const { return temp_ / ("pictures/" + name); }
    const std::string& Cache() const { return cache_; }

    test::CliOutcome Preview(std::vector<std::string> args) const {
        args.insert(args.begin(), {"preview", "--game", Folder(), "--to", Pictures()});
        return RunCli(args);
    }

private:
    test::TempFolder temp_;
    std::string cache_;
};

std::string ReadWhole(const std::string& path) {
    std::ifstream in(fs::u8path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::optional<Picture> ReadPicture(const std::string& path) {
    return test::ReadPng(ReadWhole(path));
}

// The pixels of a P8 texture of the writer's own palette and pattern, worked out here.
std::vector<uint8_t> PalettePixels(uint32_t width, uint32_t height) {
    const std::vector<std::array<uint8_t, 4>> palette = test::TestPalette();
    const std::string indices = test::TestPixels(size_t{width} * height);
    std::vector<uint8_t> rgba;
    for (const char index : indices) {
        const std::array<uint8_t, 4>& colour = palette[static_cast<uint8_t>(index)];
        rgba.insert(rgba.end(), colour.begin(), colour.end());
    }
    return rgba;
}

// The pixels of an RGBA8 texture of the writer's pattern: B, G, R, A bytes turned around.
std::vector<uint8_t> ColourPixels(uint32_t width, uint32_t height) {
    const std::string bgra = test::TestPixels(size_t{width} * height * 4);
    std::vector<uint8_t> rgba(bgra.begin(), bgra.end());
    for (size_t i = 0; i < rgba.size(); i += 4)
        std::swap(rgba[i], rgba[i + 2]);
    return rgba;
}

test::TestMap DeckMap() {
    test::TestMap map;
    map.title = "Deck \x1b[2J16";
    map.author = "Elliot";
    map.players = "8";
    map.gameType = "Botpack.DeathMatchPlus";
    map.screenshot = Texture("Shot", 0, 16, 8);
    return map;
}

// ---------------------------------------------------------------------------------------------
// info

TEST(CliPictureInfo, ShowsAMapsFactsAndATexturePackagesTextures) {
    test::TestMap bare;
    std::vector<test::TestTexture> textures;
    for (int i = 0; i < 10; ++i)
        textures.push_back(
            Texture("Wall" + std::to_string(i), i % 2 == 0 ? 0 : 5, 16u << (i % 3), 8));
    PictureGame game({CachedMap("DM-Deck.unr", DeckMap()), CachedMap("DM-Bare.unr", bare),
                      CachedTextures("Walls.utx", textures)});

    const test::CliOutcome text = RunCli({"info", "--game", game.Folder(), "DM-*", "Walls"});

    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.err, "");
    // The header's lines as ever, then the facts: names escaped as in every line of text.
    const std::string deck =
        "  title: Deck \\x1b[2J16\n  author: Elliot\n  players: 8\n"
        "  game type: Botpack.DeathMatchPlus\n  screenshot: 16x8 P8\n";
    EXPECT_NE(text.out.find("\n" + deck + "DM-Bare.unr\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("\n  title: none\n  author: none\n  players: none\n"
                            "  game type: none\n  screenshot: none\nWalls.utx\n"),
              std::string::npos)
        << text.out;
    std::string walls = "  textures: 10\n";
    for (int i = 0; i < 8; ++i) {
        walls += "  texture: Wall" + std::to_string(i) + " " + std::to_string(16 << (i % 3)) +
                 "x8 " + (i % 2 == 0 ? "P8" : "RGBA8") + "\n";
    }
    EXPECT_TRUE(text.out.ends_with(walls)) << text.out;

    const test::CliOutcome json =
        RunCli({"info", "--json", "--game", game.Folder(), "DM-*", "Walls"});
    EXPECT_EQ(json.status, 0) << json.err;
    const QJsonArray packages = ParseJson(json.out)["packages"].toArray();
    ASSERT_EQ(packages.size(), 3);
    const QJsonObject map = packages[0].toObject();
    EXPECT_EQ(Text(map["title"]), "Deck \x1b[2J16");
    EXPECT_EQ(Text(map["author"]), "Elliot");
    EXPECT_EQ(Text(map["players"]), "8");
    EXPECT_EQ(Text(map["gametype"]), "Botpack.DeathMatchPlus");
    EXPECT_EQ(map["screenshot"].toObject(),
              (QJsonObject{{"width", 16}, {"height", 8}, {"format", "P8"}}));
    EXPECT_TRUE(map["textures"].isNull());
    EXPECT_TRUE(map["texturelist"].isNull());
    const QJsonObject empty = packages[1].toObject();
    for (const char* field : {"title", "author", "players", "gametype", "screenshot"})
        EXPECT_TRUE(empty[field].isNull()) << field;
    const QJsonObject wallsJson = packages[2].toObject();
    for (const char* field : {"title", "author", "players", "gametype", "screenshot"})
        EXPECT_TRUE(wallsJson[field].isNull()) << field;
    EXPECT_EQ(wallsJson["textures"].toInt(), 10);
    const QJsonArray list = wallsJson["texturelist"].toArray();
    ASSERT_EQ(list.size(), 8);
    EXPECT_EQ(list[5].toObject(),
              (QJsonObject{{"name", "Wall5"}, {"width", 64}, {"height", 8}, {"format", "RGBA8"}}));
}

TEST(CliPictureInfo, APackageWithoutPicturesGainsNoLines) {
    PictureGame game({CachedPackage("Code.u", test::PackageNeeding("Code.u", {"Core"}))});

    const test::CliOutcome text = RunCli({"info", "--game", game.Folder(), "Code.u"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_TRUE(text.out.ends_with("  imports: Core\n")) << text.out;

    const test::CliOutcome json = RunCli({"info", "--json", "--game", game.Folder(), "Code.u"});
    const QJsonObject code = ParseJson(json.out)["packages"].toArray()[0].toObject();
    EXPECT_TRUE(code["title"].isNull());
    EXPECT_TRUE(code["screenshot"].isNull());
    EXPECT_EQ(code["textures"].toInt(-1), 0);
    EXPECT_EQ(code["texturelist"].toArray().size(), 0);
}

// ---------------------------------------------------------------------------------------------
// preview

TEST(CliPreview, WritesAMapsScreenshotPixelForPixel) {
    // The first engine's palette, and a later game's colours reached through a material
    // sequence.
    test::TestMap later;
    later.version = 128;
    later.route = test::ScreenshotRoute::Sequence;
    later.screenshot = Texture("Shot", 5, 32, 16);
    PictureGame game({CachedMap("DM-Deck.unr", DeckMap()), CachedMap("CTF-Later.ut2", later)});

    const test::CliOutcome result = game.Preview({"dm-deck", "CTF-Later.ut2"});

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, Lines({"previewed DM-Deck.unr -> " + game.Picture("DM-Deck.png"),
                                 "previewed CTF-Later.ut2 -> " + game.Picture("CTF-Later.png")}));
    const std::optional<Picture> deck = ReadPicture(game.Picture("DM-Deck.png"));
    ASSERT_TRUE(deck);
    EXPECT_EQ(deck->width, 16u);
    EXPECT_EQ(deck->height, 8u);
    EXPECT_EQ(deck->rgba, PalettePixels(16, 8));
    const std::optional<Picture> later32 = ReadPicture(game.Picture("CTF-Later.png"));
    ASSERT_TRUE(later32);
    EXPECT_EQ(later32->width, 32u);
    EXPECT_EQ(later32->height, 16u);
    EXPECT_EQ(later32->rgba, ColourPixels(32, 16));
}

TEST(CliPreview, WritesAContactSheetOfATexturePackage) {
    PictureGame game(
        {CachedTextures("Walls.utx", {Texture("Small", 0, 16, 16), Texture("Wide", 0, 256, 128),
                                      Texture("Odd", 99, 8, 8), Texture("Tall", 0, 64, 128)})});

    const test::CliOutcome result = game.Preview({"Walls.utx"});

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, Lines({"previewed Walls.utx -> " + game.Picture("Walls.png")}));
    const std::optional<Picture> sheet = ReadPicture(game.Picture("Walls.png"));
    ASSERT_TRUE(sheet);
    // Three cells of 128 with 4 pixels between them: the format not shown is left out.
    ASSERT_EQ(sheet->width, 3u * 128 + 2 * 4);
    ASSERT_EQ(sheet->height, 128u);
    const auto pixel = [&](uint32_t x, uint32_t y) {
        const size_t at = (size_t{y} * sheet->width + x) * 4;
        return std::vector<uint8_t>(sheet->rgba.begin() + at, sheet->rgba.begin() + at + 4);
    };
    // Small, 16 × 16, fills its cell 8 times enlarged: each of its pixels an 8 × 8 block.
    const std::vector<uint8_t> small = PalettePixels(16, 16);
    for (const auto& [x, y] :
         std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {127, 127}, {9, 70}}) {
        const size_t at = (size_t{y / 8} * 16 + x / 8) * 4;
        EXPECT_EQ(pixel(x, y), std::vector<uint8_t>(small.begin() + at, small.begin() + at + 4))
            << x << "," << y;
    }
    // Wide, 256 × 128, is 128 × 64 in the middle of the second cell; Tall 64 × 128 the third.
    EXPECT_EQ(pixel(132, 31)[3], 0);
    EXPECT_EQ(pixel(132, 32)[3], 255);
    EXPECT_EQ(pixel(259, 95)[3], 255);
    EXPECT_EQ(pixel(259, 96)[3], 0);
    EXPECT_EQ(pixel(264 + 31, 64)[3], 0);
    EXPECT_EQ(pixel(264 + 32, 0)[3], 255);
    EXPECT_EQ(pixel(264 + 95, 127)[3], 255);
    EXPECT_EQ(pixel(264 + 96, 64)[3], 0);
    EXPECT_EQ(pixel(130, 64), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(CliPreview, TellsWhyAFileHasNoPictureAndDoesTheOthers) {
    test::TestMap bare;
    bare.title = "Bare";
    test::CachedFile cut = CachedMap("DM-Cut.unr", DeckMap());
    cut.bytes.resize(cut.bytes.size() / 2);
    PictureGame game({CachedMap("DM-Bare.unr", bare),
                      cut,
                      {"R1", "Readme.txt", "read me"},
                      CachedPackage("Code.u", test::PackageNeeding("Code.u", {"Core"})),
                      CachedMap("DM-Deck.unr", DeckMap())});
    const test::FolderSnapshot before(game.Cache());

    const test::CliOutcome result =
        game.Preview({"DM-Bare", "DM-Cut.unr", "Readme.txt", "Code", "nothing*", "DM-Deck"});

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, Lines({"previewed DM-Deck.unr -> " + game.Picture("DM-Deck.png")}));
    const std::string err = result.err;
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
    std::vector<std::string> written;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::u8path(game.Pictures())))
        written.push_back(entry.path().filename().u8string());
    EXPECT_EQ(written, std::vector<std::string>{"DM-Deck.png"});
    EXPECT_EQ(test::FolderSnapshot(game.Cache()), before);
}

TEST(CliPreview, ReplacesAPictureOnlyAsOverwriteSays) {
    PictureGame game({CachedMap("DM-Deck.unr", DeckMap())});
    fs::create_directories(fs::u8path(game.Pictures()));
    // The file there in another letter case is the one asked about, as for a copy.
    const std::string old = game.Picture("dm-deck.PNG");
    std::ofstream(fs::u8path(old), std::ios::binary) << "old";

    // No terminal to ask on: kept, as never keeps it.
    for (const std::vector<std::string>& overwrite :
         {std::vector<std::string>{}, {"--overwrite", "never"}, {"--overwrite", "ask"}}) {
        std::vector<std::string> args = overwrite;
        args.push_back("DM-Deck");
        const test::CliOutcome kept = game.Preview(args);
        EXPECT_EQ(kept.status, 0) << kept.err;
        EXPECT_EQ(kept.out, Lines({"kept DM-Deck.unr"}));
        EXPECT_EQ(ReadWhole(old), "old");
    }

    const test::CliOutcome replaced = game.Preview({"--overwrite", "always", "DM-Deck"});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(replaced.out, Lines({"previewed DM-Deck.unr -> " + old}));
    const std::optional<Picture> picture = ReadPicture(old);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->rgba, PalettePixels(16, 8));
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::u8path(game.Pictures())),
                            fs::directory_iterator()),
              1);
}

TEST(CliPreview, UsageErrorsAndAFolderInTheCacheWriteNothing) {
    PictureGame game({CachedMap("DM-Deck.unr", DeckMap())});
    const test::FolderSnapshot before(game.Cache());
    struct Case {
        std::vector<std::string> args;
        std::string err;  // the start of the message
    };
    const std::vector<Case> cases = {
        {{"preview", "--game", game.Folder(), "DM-Deck"}, "varnhold-cli: --to is required"},
        {{"preview", "--game", game.Folder(), "--to", game.Pictures()},
         "varnhold-cli: NAME is required"},
        {{"preview", "--game", game.Folder(), "--to", game.Pictures(), "--overwrite", "maybe",
          "DM-Deck"},
         "varnhold-cli: --overwrite: maybe not in {ask,never,always}"},
        {{"preview", "--game", game.Folder(), "--to", game.Cache() + "pictures", "DM-Deck"},
         "varnhold-cli: " + game.Cache() + "pictures is inside the game's cache folder"},
    };
    for (const Case& c : cases) {
        const test::CliOutcome result = RunCli(c.args);
        EXPECT_EQ(result.status, 2) << c.err;
        EXPECT_TRUE(result.err.starts_with(c.err)) << result.err;
        EXPECT_EQ(result.out, "");
    }
    EXPECT_FALSE(fs::exists(fs::u8path(game.Pictures())));
    EXPECT_EQ(test::FolderSnapshot(game.Cache()), before);

    // No readable index: a usage-class failure, as for the other commands.
    fs::remove(fs::u8path(game.Cache() + "cache.ini"));
    const test::CliOutcome noIndex = game.Preview({"DM-Deck"});
    EXPECT_EQ(noIndex.status, 2);
    EXPECT_NE(noIndex.err, "");
    EXPECT_FALSE(fs::exists(fs::u8path(game.Pictures())));
}

}  // namespace
}  // namespace varnhold
