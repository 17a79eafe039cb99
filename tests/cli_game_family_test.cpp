// varnhold-cli on the other games of the family: found at start (under Wine and natively on
// Linux, in the registry on Windows), or given with --game; their caches listed in index order and
// their files installed where each game's own ini says.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/cli_output.h"
#include "tests/support/cli_process.h"
#include "tests/support/fixture_game.h"
#include "tests/support/package_writer.h"
#include "tests/support/temp_folder.h"

namespace varnhold {
namespace {

namespace fs = std::filesystem;

using test::Lines;
using test::ParseJson;
using test::Text;

// A folder as the program shows it, ending in the separator: on Linux with links resolved.
std::string Canonical(const std::string& path) {
#ifdef _WIN32
    return test::SystemPath(path) + "\\";
#else
    return test::CanonicalFolder(path);
#endif
}

// A path written with "/", as the program shows it on this system.
std::string Shown(const std::string& path) {
    return test::SystemPath(path);
}

// Unreal Tournament 2004's [Core.System], as its ini ships (Paths in both of the forms inis use).
const std::vector<std::string> kUT2004Core = {
    "PurgeCacheDays=30",         "CachePath=../Cache",     "CacheExt=.uxx",
    "Paths=../System/*.u",       "Paths[1]=../Maps/*.ut2", "Paths[2]=../Textures/*.utx",
    "Paths=../Sounds/*.uax",     "Paths=../Music/*.umx",   "Paths=../StaticMeshes/*.usx",
    "Paths=../Animations/*.ukx", "Paths=../Saves/*.uvx",
};
const std::vector<std::string> kShippedFolders = {"Maps",         "Textures",   "Sounds", "Music",
                                                  "StaticMeshes", "Animations", "System"};

struct Stored {
    std::string key;   // as the index writes it: GUID-1
    std::string file;  // the stored file's name: GUID.uxx
    std::string name;
    std::string bytes;
};

// A UT2004 game folder: System/UT2004.ini, the content folders, and Cache/ holding `files`
// under numbered keys, in this order. Their bytes are stand-ins, no packages: install and export
// run with --damaged, which copies such files as they are.
class UT2004 : public ::testing::Test {
protected:
    std::string MakeGame(const std::string& folder, const std::vector<Stored>& files,
                         const std::string& cacheHome = "") {
        test::MakeFolders(folder + "/System");
        test::WriteGameIni(folder + "/System", "UT2004.ini", kUT2004Core);
        for (const std::string& content : kShippedFolders)
            test::MakeFolders(folder + "/" + content);
        const std::string cache = (cacheHome.empty() ? folder : cacheHome) + "/Cache/";
        std::string index = "[Cache]\r\n";
        for (const Stored& file : files) {
            index += file.key + "=" + file.name + "\r\n";
            test::WriteFile(cache + file.file, file.bytes);
        }
        test::WriteFile(cache + "cache.ini", index);
        return Canonical(folder);
    }
    test::CliOutcome Run(const std::vector<std::string>& args) {
        test::ProgramRun run;
        run.args = args;
        run.winePrefix = prefix_;
        run.home = home_;
        return test::RunProgram(VARNHOLD_CLI, run);
    }
    void Register(const std::string& key, const std::string& folderOnC) {
        if (!prefixMade_) {
            test::MakeFolders(root_ / "drive");
            test::MakeWinePrefix(prefix_, root_ / "drive", "");
            prefixMade_ = true;
        }
        test::AddInstalledApp(prefix_, key, "\"Folder\"=\"C:\\\\" + folderOnC + "\"");
    }

    test::TempFolder root_;
    std::string home_ = root_ / "home";
    std::string prefix_ = root_ / "prefix";
    bool prefixMade_ = false;
    const std::vector<Stored> files_ = {
        {"41DC369D43B02F6411CE75B26A5C4022-1", "41DC369D43B02F6411CE75B26A5C4022.uxx",
         "DM-Rankin.ut2", "map"},
        {"0A1B2C3D4E5F60718293A4B5C6D7E8F9-1", "0A1B2C3D4E5F60718293A4B5C6D7E8F9.uxx", "Pipes.usx",
         "mesh"},
        {"FFEEDDCCBBAA99887766554433221100-3", "FFEEDDCCBBAA99887766554433221100.uxx", "Jugg.ukx",
         "anim"},
        {"00112233445566778899AABBCCDDEEFF-1", "00112233445566778899AABBCCDDEEFF.uxx",
         "ONSWeapons.u", "code"},
    };
};

TEST_F(UT2004, FoundUnderWineListedInIndexOrderAndInstalledWhereItsIniSays) {
    const std::string game = MakeGame(root_ / "drive/UT2004", files_);
    Register("UT2004", "UT2004");

    const test::CliOutcome where = Run({"where"});
    EXPECT_EQ(where.status, 0) << where.err;
    EXPECT_EQ(where.out, game + "\n");

    const std::string cache = Shown(game + "Cache/");
    const test::CliOutcome list = Run({"list"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out,
              Lines({"DM-Rankin.ut2\t" + Shown("Maps/") + "\t" + cache + files_[0].file,
                     "Pipes.usx\t" + Shown("StaticMeshes/") + "\t" + cache + files_[1].file,
                     "Jugg.ukx\t" + Shown("Animations/") + "\t" + cache + files_[2].file,
                     "ONSWeapons.u\t" + Shown("System/") + "\t" + cache + files_[3].file}));

    const QJsonObject json = ParseJson(Run({"list", "--json"}).out);
    EXPECT_EQ(Text(json["name"]), "Unreal Tournament 2004");
    EXPECT_EQ(Text(json["game"]), "Unreal Tournament 2004");
    EXPECT_EQ(Text(json["gameFolder"]), game);
    EXPECT_EQ(json["entries"].toArray().size(), 4);

    const test::CliOutcome install = Run({"install", "--damaged", "--all"});
    EXPECT_EQ(install.status, 0) << install.err;
    EXPECT_EQ(test::ReadFile(game + "Maps/DM-Rankin.ut2"), "map");
    EXPECT_EQ(test::ReadFile(game + "StaticMeshes/Pipes.usx"), "mesh");
    EXPECT_EQ(test::ReadFile(game + "Animations/Jugg.ukx"), "anim");
    EXPECT_EQ(test::ReadFile(game + "System/ONSWeapons.u"), "code");

    // Export makes the folders in lower case, as for every game.
    const test::CliOutcome exported = Run({"export", "--damaged", root_ / "share", "Pipes.usx"});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(test::ReadFile(root_ / "share/staticmeshes/Pipes.usx"), "mesh");
}

TEST_F(UT2004, UnrealTournamentComesFirstAndWhereAllListsBothGames) {
    const std::string ut2004 = MakeGame(root_ / "drive/UT2004", files_);
    test::MakeGameFolder(root_ / "drive/UT", {});
    const std::string ut = Canonical(root_ / "drive/UT");
    Register("UT2004", "UT2004");
    Register("UnrealTournament", "UT");

    EXPECT_EQ(Run({"where"}).out, ut + "\n");
    const test::CliOutcome all = Run({"where", "--all"});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out,
              Lines({ut + "\t" + Shown(ut + "Cache/") + "\tUnreal Tournament",
                     ut2004 + "\t" + Shown(ut2004 + "Cache/") + "\tUnreal Tournament 2004"}));

    const test::CliOutcome json = Run({"where", "--all", "--json"});
    EXPECT_EQ(json.status, 0) << json.err;
    const QJsonArray installs = ParseJson(json.out)["installs"].toArray();
    ASSERT_EQ(installs.size(), 2);
    EXPECT_EQ(Text(installs[0].toObject()["game"]), "Unreal Tournament");
    EXPECT_EQ(Text(installs[1].toObject()["game"]), "Unreal Tournament 2004");
    EXPECT_EQ(Text(installs[1].toObject()["folder"]), ut2004);
    EXPECT_EQ(Text(installs[1].toObject()["cache"]), Shown(ut2004 + "Cache/"));

    // --json goes with --all only.
    EXPECT_EQ(Run({"where", "--json"}).status, 2);
}

#ifndef _WIN32  // the native Linux game's home
TEST_F(UT2004, ANativeInstallListsItsHomesCacheAndReadsItsHomesIni) {
    const std::string home = home_ + "/.ut2004";
    const std::string game = MakeGame(root_ / "games/ut2004", files_, home);
    // The home's own ini sends maps to a folder of the player's.
    std::vector<std::string> core = kUT2004Core;
    core[4] = "Paths=../MyMaps/*.ut2";
    test::WriteGameIni(home + "/System", "UT2004.ini", core);
    test::MakeFolders(game + "MyMaps");
    test::WriteFile(home + "/System/UT2004.log",
                    "Init: Base directory: " + (root_ / "games/ut2004") + "/System/\n");

    EXPECT_EQ(Run({"where"}).out, game + "\n");
    const test::CliOutcome list = Run({"list"});
    EXPECT_EQ(list.out.substr(0, list.out.find('\n') + 1),
              "DM-Rankin.ut2\tMyMaps/\t" + home + "/Cache/" + files_[0].file + "\n");
    const test::CliOutcome install = Run({"install", "--damaged", "DM-Rankin.ut2"});
    EXPECT_EQ(install.status, 0) << install.err;
    EXPECT_EQ(test::ReadFile(game + "MyMaps/DM-Rankin.ut2"), "map");
}
#endif

// A content folder's name comes from the game's ini: list's folder column shows it escaped as
// the names are, so a Paths line can neither turn a line around nor hide a control in it.
TEST_F(UT2004, ListShowsTheFolderColumnEscaped) {
    const std::string game = MakeGame(root_ / "UT2004", files_);
    std::vector<std::string> core = kUT2004Core;
    core[4] = "Paths=../Ma\u202Eps\u0085\u2028/*.ut2";
    test::WriteGameIni(game + "System", "UT2004.ini", core);

    const test::CliOutcome list = Run({"list", "--game", game});

    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out.substr(0, list.out.find('\n') + 1),
              "DM-Rankin.ut2\t" + Shown("Ma\\u202eps\\u0085\\u2028/") + "\t" +
                  Shown(game + "Cache/") + files_[0].file + "\n");
}

TEST_F(UT2004, AGameOnlyItsOwnIniDescribesIsServedThroughGame) {
    const std::string game = root_ / "Postal2";
    test::MakeFolders(game + "/System");
    test::WriteGameIni(game + "/System", "Postal2.ini",
                       {"CachePath=../Cache", "CacheExt=.uxx", "Paths=../Maps/*.fuk"});
    test::MakeFolders(game + "/Maps");
    test::WriteFile(game + "/Cache/cache.ini",
                    "[Cache]\r\n41DC369D43B02F6411CE75B26A5C4022-1=Estate.fuk\r\n");
    test::WriteFile(game + "/Cache/41DC369D43B02F6411CE75B26A5C4022.uxx", "level");

    const QJsonObject json = ParseJson(Run({"list", "--json", "--game", game}).out);
    EXPECT_EQ(Text(json["name"]), "Postal2");
    const test::CliOutcome install = Run({"install", "--damaged", "--game", game, "--all"});
    EXPECT_EQ(install.status, 0) << install.err;
    EXPECT_EQ(test::ReadFile(game + "/Maps/Estate.fuk"), "level");
}

TEST_F(UT2004, DepsLooksInTheGamesOwnContentFoldersAndCheckTakesNumberedKeys) {
    test::TestPackage map = test::PackageNeeding("DM-Rankin", {"Engine", "RankinMeshes"});
    map.version = 128;  // the second generation's packages
    map.licensee = 29;
    test::TestPackage meshes = test::PackageNeeding("RankinMeshes", {"Engine"});
    meshes.version = 128;
    const std::string mapKey = test::KeyOf(map.guid);
    const std::string game = MakeGame(
        root_ / "UT2004",
        {{mapKey + "-1", mapKey + ".uxx", "DM-Rankin.ut2", test::WritePackage(map).bytes}});
    test::WriteFile(game + "StaticMeshes/RankinMeshes.usx", test::WritePackage(meshes).bytes);
    test::WriteFile(game + "System/Engine.u",
                    test::WritePackage(test::PackageNeeding("Engine", {})).bytes);

    const test::CliOutcome deps = Run({"deps", "--game", game, "DM-Rankin"});
    EXPECT_EQ(deps.status, 0) << deps.err;
    EXPECT_EQ(deps.out,
              Lines({"Engine\tinstalled\t" + Shown(game + "System/Engine.u"),
                     "RankinMeshes\tinstalled\t" + Shown(game + "StaticMeshes/RankinMeshes.usx")}));

    const test::CliOutcome check = Run({"check", "--game", game});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_EQ(check.out, "ok DM-Rankin.ut2\n");
}

// Each game of the table: found under its registry key in the Wine prefix (Killing Floor, which
// has none, through --game), listed with a numbered key, and its map installed into Maps.
TEST_F(UT2004, EachGameOfTheFamilyIsFoundListedAndInstalled) {
    struct Game {
        std::string key;  // below Installed Apps; "" for none
        std::string ini;
        std::string map;
        std::string name;
    };
    const std::vector<Game> games = {
        {"UT2003", "UT2003.ini", "DM-Antalus.ut2", "Unreal Tournament 2003"},
        {"Unreal Gold", "Unreal.ini", "Dig.unr", "Unreal"},
        {"UnrealGold", "Unreal.ini", "Dig.unr", "Unreal"},
        {"Unreal", "Unreal.ini", "Dig.unr", "Unreal"},
        {"Deus Ex", "DeusEx.ini", "01_NYC_UNATCOIsland.dx", "Deus Ex"},
        {"", "KillingFloor.ini", "KF-BioticsLab.rom", "Killing Floor"},
    };
    for (const Game& g : games) {
        const std::string folder = root_ / ("drive/" + std::to_string(&g - games.data()));
        test::MakeFolders(folder + "/Maps");
        test::WriteGameIni(folder + "/System", g.ini, {"CachePath=../Cache"});  // no Paths
        test::WriteFile(folder + "/Cache/cache.ini",
                        "[Cache]\r\n41DC369D43B02F6411CE75B26A5C4022-2=" + g.map + "\r\n");
        test::WriteFile(folder + "/Cache/41DC369D43B02F6411CE75B26A5C4022.uxx", "level");
        std::vector<std::string> game;
        if (g.key.empty()) {
            game = {"--game", folder};
        } else {
            fs::remove_all(prefix_);
            prefixMade_ = false;
            Register(g.key, std::to_string(&g - games.data()));
            EXPECT_EQ(Run({"where"}).out, Canonical(folder) + "\n") << g.key;
        }
        std::vector<std::string> list = {"list", "--json"};
        list.insert(list.end(), game.begin(), game.end());
        const QJsonObject json = ParseJson(Run(list).out);
        EXPECT_EQ(Text(json["name"]), g.name) << g.ini;
        ASSERT_EQ(json["entries"].toArray().size(), 1) << g.ini;
        std::vector<std::string> install = {"install", "--damaged", "--all"};
        install.insert(install.end(), game.begin(), game.end());
        const test::CliOutcome installed = Run(install);
        EXPECT_EQ(installed.status, 0) << g.ini << installed.out << installed.err;
        EXPECT_EQ(test::ReadFile(folder + "/Maps/" + g.map), "level") << g.ini;
    }
}

}  // namespace
}  // namespace varnhold
