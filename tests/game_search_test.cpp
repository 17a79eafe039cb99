// Finding the games of the family at start: each through its registry key (on Linux in the
// user's Wine prefix and in the prefixes Steam, Lutris and Heroic keep, and natively; on Windows
// in the registry itself); Unreal Tournament first.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/game_folder.h"
#include "game/game_install.h"
#ifndef _WIN32
#include "game/wine_prefix.h"
#include "platform/files/file_system.h"
#endif
#include "tests/support/fixture_game.h"
#include "tests/support/temp_folder.h"

namespace varnhold {
namespace {

namespace fs = std::filesystem;

class GameSearchTest : public ::testing::Test {
protected:
    // A game folder on the prefixes' drive C: with its System holding `ini`; the folder as
    // the lookup gives it.
    std::string MakeGameOnDrive(const std::string& name, const std::string& ini) {
        const std::string game = root_ / ("drive/" + name);
        test::MakeFolders(game + "/System");
        if (!ini.empty())
            test::WriteGameIni(game + "/System", ini, {"CachePath=../Cache"});
        return test::FoundOnDriveC(root_ / "drive", name);
    }
    // A Wine prefix at `prefix` whose drive C: is the test's drive, holding `apps` (key name,
    // folder on C:) below Installed Apps.
    void MakePrefix(const std::string& prefix,
                    const std::vector<std::pair<std::string, std::string>>& apps) {
        test::MakeFolders(root_ / "drive");
        test::MakeWinePrefix(prefix, root_ / "drive", "");
        for (const auto& [key, folder] : apps)
            test::AddInstalledApp(prefix, key, "\"Folder\"=\"C:\\\\" + folder + "\"");
    }
    std::vector<std::string> NamesFound() {
        std::vector<std::string> names;
        for (const FoundGame& found : FindAllGameFolders().installs)
            names.push_back(found.folder + " " + std::string(found.game->name));
        return names;
    }

    test::TempFolder root_;
    std::string home_ = root_ / "home";
    test::ScopedEnvironment homeEnv_{"HOME", home_.c_str()};
    test::ScopedEnvironment prefixEnv_{"WINEPREFIX", (root_ / "prefix").c_str()};
};

TEST_F(GameSearchTest, UnrealTournamentComesFirstThenTheOthersInTheTablesOrder) {
    const std::string ut2004 = MakeGameOnDrive("UT2004", "UT2004.ini");
    const std::string ut = MakeGameOnDrive("UT", "UnrealTournament.ini");
    const std::string deusEx = MakeGameOnDrive("DeusEx", "DeusEx.ini");
    MakePrefix(root_ / "prefix", {{"Deus Ex", "DeusEx"}, {"UT2004", "UT2004"}});
    test::AddInstalledApp(root_ / "prefix", "UnrealTournament", "\"Folder\"=\"C:\\\\UT\"");

    const std::optional<FoundGame> first = LocateGame();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->folder, ut);
    EXPECT_EQ(first->game, &test::UnrealTournament());
    if (!test::SystemWideInstallPresent()) {
        EXPECT_EQ(NamesFound(), (std::vector<std::string>{ut + " Unreal Tournament",
                                                          ut2004 + " Unreal Tournament 2004",
                                                          deusEx + " Deus Ex"}));
    }
}

TEST_F(GameSearchTest, AnotherGameIsFoundWhenUnrealTournamentIsNot) {
    const std::string gold = MakeGameOnDrive("UnrealGold", "");  // an install never run
    MakePrefix(root_ / "prefix", {{"UnrealGold", "UnrealGold"}});
    if (test::SystemWideInstallPresent())
        GTEST_SKIP() << "this machine's own Unreal Tournament comes first";
    const std::optional<FoundGame> first = LocateGame();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->folder, gold);
    // The folder holds no ini yet: it is the game it was found as.
    EXPECT_EQ(DescribeGameFolder(first->folder, first->game).name, "Unreal");
}

// Two keys of one game, each naming a folder of its own (Unreal and Unreal Gold side by side),
// are two installs, in the order of the game's keys, wherever the records are kept.
TEST_F(GameSearchTest, EveryKeyOfAGameThatNamesAFolderIsAnInstall) {
    const std::string original = MakeGameOnDrive("Unreal", "");
    const std::string gold = MakeGameOnDrive("UnrealGold", "");
    MakePrefix(root_ / "prefix", {{"Unreal", "Unreal"}, {"UnrealGold", "UnrealGold"}});
    if (test::SystemWideInstallPresent())
        GTEST_SKIP() << "this machine's own Unreal Tournament comes first";
    EXPECT_EQ(NamesFound(), (std::vector<std::string>{gold + " Unreal", original + " Unreal"}));
}

#ifndef _WIN32  // Wine prefixes and the native game, seen from Linux
TEST_F(GameSearchTest, PrefixesOfSteamLutrisAndHeroicAreLookedInBoundedAndInOrder) {
    const std::string steamRoot = home_ + "/.local/share/Steam";
    const std::string library = root_ / "SteamLibrary";
    // Steam's own library and one its libraryfolders.vdf names, with Proton prefixes in both.
    test::WriteFile(steamRoot + "/steamapps/libraryfolders.vdf",
                    "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + steamRoot +
                        "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + library +
                        "\"\n\t\t\"apps\" { }\n\t}\n}\n");
    MakePrefix(steamRoot + "/steamapps/compatdata/13240/pfx", {});
    MakePrefix(library + "/steamapps/compatdata/13230/pfx", {{"UT2004", "UT2004"}});
    test::MakeFolders(library + "/steamapps/compatdata/999/pfx");  // no system.reg: no prefix
    // Lutris: a game's folder in ~/Games, and a prefix its settings name elsewhere.
    MakePrefix(home_ + "/Games/unreal-gold", {});
    MakePrefix(root_ / "lutris-elsewhere", {});
    test::WriteFile(home_ + "/.config/lutris/games/deus-ex-1.yml",
                    "game:\n  exe: C:\\\\DeusEx\\\\System\\\\DeusEx.exe\n  prefix: '" +
                        (root_ / "lutris-elsewhere") + "'\nsystem: {}\n");
    // Heroic, with the prefix one level below.
    MakePrefix(home_ + "/Games/Heroic/Prefixes/default/Killing Floor", {});

    const std::vector<std::string> prefixes = WinePrefixes();
    const std::vector<std::string> expected = {
        steamRoot + "/steamapps/compatdata/13240/pfx",
        library + "/steamapps/compatdata/13230/pfx",
        home_ + "/Games/unreal-gold",
        root_ / "lutris-elsewhere",
        home_ + "/Games/Heroic/Prefixes/default/Killing Floor",
    };
    EXPECT_EQ(prefixes, expected);

    // UT2004 installed through Proton is found in its prefix.
    const std::string ut2004 = MakeGameOnDrive("UT2004", "UT2004.ini");
    if (!test::SystemWideInstallPresent()) {
        const std::optional<FoundGame> found = LocateGame();
        ASSERT_TRUE(found);
        EXPECT_EQ(found->folder, ut2004);
        EXPECT_EQ(found->game->name, "Unreal Tournament 2004");
    }
}

TEST_F(GameSearchTest, NoMoreThanTheBoundOfPrefixesIsLookedIn) {
    for (size_t i = 0; i < kMaxWinePrefixes + 10; ++i)
        MakePrefix(home_ + "/Games/p" + std::to_string(1000 + i), {});
    EXPECT_EQ(WinePrefixes().size(), kMaxWinePrefixes);
}

// A libraryfolders.vdf that names one library thousands of times, under several spellings, over
// many Proton folders: the library is listed once, and the search looks at no more than its
// bound whatever the list says.
TEST_F(GameSearchTest, ARepeatedSteamLibraryIsListedOnceAndTheSearchStaysBounded) {
    const std::string steamRoot = home_ + "/.local/share/Steam";
    struct Case {
        size_t protonFolders;
        std::vector<std::string> prefixesAt;  // those of them that hold a prefix
        size_t mostLookedAt;
    };
    const std::vector<Case> cases = {
        {30, {"0003", "0020"}, 30 + 40},
        {kMaxFoldersLookedAt + 80, {"0003", "0700"}, kMaxFoldersLookedAt + 40},
    };
    for (const Case& c : cases) {
        const std::string library = root_ / ("library" + std::to_string(c.protonFolders));
        const std::string compat = library + "/steamapps/compatdata/";
        for (size_t i = 0; i < c.protonFolders; ++i) {
            std::string name = std::to_string(i);
            test::MakeFolders(compat + std::string(4 - name.size(), '0') + name);
        }
        for (const std::string& name : c.prefixesAt)
            MakePrefix(compat + name + "/pfx", {});
        std::filesystem::create_directory_symlink(library, library + "-link");
        const std::vector<std::string> spellings = {library + "/", library + "-link",
                                                    library + "/../" + NamePart(library)};
        std::string vdf = "\"libraryfolders\"\n{\n";
        for (size_t i = 0; i < 2500; ++i) {
            const std::string& path = i % 100 == 99 ? spellings[i / 100 % 3] : library;
            vdf += "\t\"" + std::to_string(i) + "\"\n\t{\n\t\t\"path\"\t\t\"" + path + "\"\n\t}\n";
        }
        test::WriteFile(steamRoot + "/steamapps/libraryfolders.vdf", vdf + "}\n");

        const WinePrefixSearch search = SearchWinePrefixes();
        std::vector<std::string> expected;
        for (const std::string& name : c.prefixesAt)
            expected.push_back(compat + name + "/pfx");
        EXPECT_EQ(search.prefixes, expected) << c.protonFolders;
        EXPECT_LE(search.foldersListed, 8u) << c.protonFolders;
        EXPECT_LE(search.pathsLookedAt, c.mostLookedAt) << c.protonFolders;
    }
}

TEST_F(GameSearchTest, ANativeUT2004IsFoundThroughItsHomesLogAndListsTheHomesCache) {
    const std::string game = root_ / "games/ut2004";
    test::MakeFolders(game + "/System");
    test::WriteGameIni(game + "/System", "UT2004.ini", {"CachePath=../Cache"});
    test::WriteFile(home_ + "/.ut2004/System/UT2004.log",
                    "Init: Base directory: " + game + "/System/\n");
    const std::string cache =
        test::MakeGameFolder(home_ + "/.ut2004", {{"K1", "DM-Home.ut2", "m"}}, false);
    if (test::SystemWideInstallPresent())
        GTEST_SKIP() << "this machine's own Unreal Tournament comes first";
    const std::optional<FoundGame> found = LocateGame();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->folder, test::CanonicalFolder(game));
    EXPECT_EQ(DescribeGameFolder(found->folder, found->game).cacheFolder, cache);
}
#endif

}  // namespace
}  // namespace varnhold
