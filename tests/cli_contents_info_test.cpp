// varnhold-cli info on maps and texture packages: a map's title, author, players, game type and
// screenshot, a texture package's textures, in text and in JSON, as a child process on fixture
// games whose cached files are written test packages.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <string>
#include <vector>

#include "tests/support/cached_pictures.h"
#include "tests/support/cli_output.h"
#include "tests/support/cli_process.h"
#include "tests/support/temp_folder.h"

namespace varnhold {
namespace {

// The third argument points at a path that does not exist, so a run finds its game only through
// the --game that each test passes.
test::CliOutcome RunInfoCli(const std::vector<std::string>& args) {
    return test::RunProgram(VARNHOLD_CLI, args, "/nonexistent/varnhold-test-prefix");
}

// A game whose cache holds `files`.
class FactsGame {
public:
    // temp_ is built before this body runs, so Folder() already names a path inside it when the
    // game folder is made.
    explicit FactsGame(const std::vector<test::CachedFile>& files) {
        test::MakeGameFolder(Folder(), files);
    }
    std::string Folder() const { return temp_ / "game"; }

private:
    test::TempFolder temp_;
};

TEST(CliPictureInfo, ShowsAMapsFactsAndATexturePackagesTextures) {
    test::TestMap bare;
    std::vector<test::TestTexture> textures;
    // Even indices take format 0 and odd ones take 5, which the expectations below read as P8 and
    // RGBA8. Widths cycle through 16, 32 and 64; for example, i = 5 gives 16 << 2 = 64 and an odd
    // index, so Wall5 is 64x8 RGBA8.
    for (int i = 0; i < 10; ++i)
        textures.push_back(test::PatternTexture("Wall" + std::to_string(i), i % 2 == 0 ? 0 : 5,
                                                16u << (i % 3), 8));
    FactsGame game({test::CachedMap("DM-Deck.unr", test::DeckMap()),
                    test::CachedMap("DM-Bare.unr", bare),
                    test::CachedTextures("Walls.utx", textures)});

    // "DM-*" matches both maps, and "Walls" matches Walls.utx without its extension.
    const test::CliOutcome text = RunInfoCli({"info", "--game", game.Folder(), "DM-*", "Walls"});

    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.err, "");
    // The header's lines as ever, then the facts: names escaped as in every line of text.
    const std::string deck =
        "  title: Deck \\x1b[2J16\n  author: Elliot\n  players: 8\n"
        "  game type: Botpack.DeathMatchPlus\n  screenshot: 16x8 P8\n";
    // The Deck facts must be the last lines of its entry, directly followed by the DM-Bare.unr
    // header. In text output the escape byte in the title appears as the four characters \x1b.
    EXPECT_NE(text.out.find("\n" + deck + "DM-Bare.unr\n"), std::string::npos) << text.out;
    // A map with no facts still gets all five lines, each reading none, before the next package's
    // header.
    EXPECT_NE(text.out.find("\n  title: none\n  author: none\n  players: none\n"
                            "  game type: none\n  screenshot: none\nWalls.utx\n"),
              std::string::npos)
        << text.out;
    // The package holds 10 textures, but only Wall0 to Wall7 are expected as lines. The count line
    // reports all 10, while the listing stops at 8.
    std::string walls = "  textures: 10\n";
    for (int i = 0; i < 8; ++i) {
        walls += "  texture: Wall" + std::to_string(i) + " " + std::to_string(16 << (i % 3)) +
                 "x8 " + (i % 2 == 0 ? "P8" : "RGBA8") + "\n";
    }
    EXPECT_TRUE(text.out.ends_with(walls)) << text.out;

    const test::CliOutcome json =
        RunInfoCli({"info", "--json", "--game", game.Folder(), "DM-*", "Walls"});
    EXPECT_EQ(json.status, 0) << json.err;
    const QJsonArray packages = test::ParseJson(json.out)["packages"].toArray();
    ASSERT_EQ(packages.size(), 3);
    const QJsonObject map = packages[0].toObject();
    // JSON keeps the raw escape byte that the text output escapes.
    EXPECT_EQ(test::Text(map["title"]), "Deck \x1b[2J16");
    EXPECT_EQ(test::Text(map["author"]), "Elliot");
    EXPECT_EQ(test::Text(map["players"]), "8");
    EXPECT_EQ(test::Text(map["gametype"]), "Botpack.DeathMatchPlus");
    EXPECT_EQ(map["screenshot"].toObject(),
              (QJsonObject{{"width", 16}, {"height", 8}, {"format", "P8"}}));
    // Each kind of package has null for the other kind's fields.
    EXPECT_TRUE(map["textures"].isNull());
    EXPECT_TRUE(map["texturelist"].isNull());
    const QJsonObject empty = packages[1].toObject();
    for (const char* field : {"title", "author", "players", "gametype", "screenshot"})
        EXPECT_TRUE(empty[field].isNull()) << field;
    const QJsonObject wallsJson = packages[2].toObject();
    for (const char* field : {"title", "author", "players", "gametype", "screenshot"})
        EXPECT_TRUE(wallsJson[field].isNull()) << field;
    // The JSON list is capped at 8 as well; its sixth entry, list[5], matches the worked example
    // above.
    EXPECT_EQ(wallsJson["textures"].toInt(), 10);
    const QJsonArray list = wallsJson["texturelist"].toArray();
    ASSERT_EQ(list.size(), 8);
    EXPECT_EQ(list[5].toObject(),
              (QJsonObject{{"name", "Wall5"}, {"width", 64}, {"height", 8}, {"format", "RGBA8"}}));
}

TEST(CliPictureInfo, APackageWithoutPicturesGainsNoLines) {
    FactsGame game({test::CachedPackage("Code.u", test::PackageNeeding("Code.u", {"Core"}))});

    const test::CliOutcome text = RunInfoCli({"info", "--game", game.Folder(), "Code.u"});
    EXPECT_EQ(text.status, 0) << text.err;
    // A package that is neither a map nor a texture package adds no fact or texture lines after
    // its imports.
    EXPECT_TRUE(text.out.ends_with("  imports: Core\n")) << text.out;

    const test::CliOutcome json = RunInfoCli({"info", "--json", "--game", game.Folder(), "Code.u"});
    const QJsonObject code = test::ParseJson(json.out)["packages"].toArray()[0].toObject();
    EXPECT_TRUE(code["title"].isNull());
    EXPECT_TRUE(code["screenshot"].isNull());
    // The default of -1 separates a missing field from a real count of 0.
    EXPECT_EQ(code["textures"].toInt(-1), 0);
    EXPECT_EQ(code["texturelist"].toArray().size(), 0);
}

}  // namespace
}  // namespace varnhold
