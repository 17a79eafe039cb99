// The games of the family: routing from a game's own ini, and what a game folder holds.
#include "game/game_install.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <string>
#include <vector>

#include "catalog/cache_catalog.h"
#include "game/content_routing.h"
#include "game/game_family.h"
#include "game/game_ini.h"
#include "tests/support/fixture_game.h"
#include "tests/support/temp_folder.h"

namespace varnhold {
namespace {

// Unreal Tournament 2004's ini, as the game ships it.
const std::vector<std::string> kUT2004Core = {
    "PurgeCacheDays=30",         "CachePath=../Cache",   "CacheExt=.uxx",
    "Paths=../System/*.u",       "Paths=../Maps/*.ut2",  "Paths=../Textures/*.utx",
    "Paths=../Sounds/*.uax",     "Paths=../Music/*.umx", "Paths=../StaticMeshes/*.usx",
    "Paths=../Animations/*.ukx", "Paths=../Saves/*.uvx",
};

// Turns an empty folder from ShippedFolderFor into "-", so that each case can name "no folder" as
// a plain string and a mismatch prints readably.
std::string RouteOf(const ContentRouting& routing, std::string_view name) {
    const std::string_view folder = routing.ShippedFolderFor(name);
    return folder.empty() ? "-" : std::string(folder);
}

// --- Routing from Paths lines -----------------------------------------------------------

TEST(RoutingFromPaths, TakesEachLineOnlyWhenItIsAFolderBelowTheGameAndAPlainPattern) {
    // A one-row table for the extension ".fb". A case routing "x.fb" shows whether the table still
    // stands: "Fallback" when no Paths line was taken, "-" once a usable line has replaced the
    // table.
    const ContentRoute fallback[] = {{".fb", "Fallback"}};
    // One case: the Paths lines fed in, a file name to route, and the shipped folder the file
    // should land in.
    struct Case {
        std::vector<std::string_view> paths;
        std::string file;
        std::string folder;  // "-": none
    };
    const std::vector<Case> cases = {
        {{"../Maps/*.ut2"}, "DM-Rankin.ut2", "Maps"},
        {{"..\\Maps\\*.ut2"}, "DM-Rankin.UT2", "Maps"},
        {{"*.u"}, "Mod.u", "System"},
        {{"./*.u"}, "Mod.u", "System"},
        {{"../System/*.u"}, "Mod.u", "System"},
        {{"../Maps/../Textures/*.utx"}, "T.utx", "Textures"},
        // The first line naming an extension wins; later ones change nothing.
        {{"../Maps/*.ut2", "../Other/*.ut2"}, "DM-Rankin.ut2", "Maps"},
        {{"../Maps/*.ut2", "../Maps/*.UT2"}, "DM-Rankin.ut2", "Maps"},
        // Lines that name no folder below the game folder, or no plain extension, are passed
        // over; with none left, the table's routing stands.
        {{"../../Maps/*.ut2"}, "DM-Rankin.ut2", "-"},
        {{"../../Maps/*.ut2"}, "x.fb", "Fallback"},
        {{"../../../etc/*.ut2"}, "x.ut2", "-"},
        {{"/tmp/Maps/*.ut2"}, "x.ut2", "-"},
        {{"\\Maps\\*.ut2"}, "x.ut2", "-"},
        {{"C:/Maps/*.ut2"}, "x.ut2", "-"},
        {{"Maps/*.ut2"}, "x.ut2", "-"},    // System/Maps: deeper than one folder
        {{"../A/B/*.ut2"}, "x.ut2", "-"},  // deeper than one folder
        {{".."}, "x.fb", "Fallback"},      // the game folder itself, no pattern
        {{"../Maps/*.*"}, "x.ut2", "-"},
        {{"../Maps/*"}, "x.ut2", "-"},
        {{"../Maps/DM-*.ut2"}, "DM-x.ut2", "-"},
        {{"../Maps/*.u?2"}, "x.ut2", "-"},
        {{"../Maps/*."}, "x.", "-"},
        {{"../Maps/*.ut2 extra"}, "x.ut2", "-"},
        {{"../Ma\x01ps/*.ut2"}, "x.ut2", "-"},
        {{"../C:/*.ut2"}, "x.ut2", "-"},
        {{"../Maps/*.averyveryverylongextension"}, "x.averyveryverylongextension", "-"},
        {{""}, "x.fb", "Fallback"},
        {{"../Maps/*.ut2"}, "x.fb", "-"},  // an ini with usable Paths replaces the table
    };
    // Each case builds its own routing, so no case sees lines from another. The failure message
    // names only the first line, which is the one that differs between most cases.
    for (const Case& c : cases) {
        const ContentRouting routing = RoutingFromPaths(c.paths, fallback);
        EXPECT_EQ(RouteOf(routing, c.file), c.folder) << c.paths.front() << " for " << c.file;
    }
}

// 5000 lines, each with its own folder and extension: line i routes ".e<i>" to "Folder<i>". Only
// the first kMaxPathsLines lines count, so the last one inside the bound still routes and the next
// routes nowhere.
TEST(RoutingFromPaths, ThousandsOfLinesAreBoundedAndKeepTheFirstRoutes) {
    std::vector<std::string> lines;
    for (int i = 0; i < 5000; ++i)
        lines.push_back("../Folder" + std::to_string(i) + "/*.e" + std::to_string(i));
    // The views point into `lines`, which stays alive until the end of the test.
    const std::vector<std::string_view> views(lines.begin(), lines.end());
    // With an empty fallback table, any extension not taken from a line has no folder.
    const ContentRouting routing = RoutingFromPaths(views, {});
    EXPECT_EQ(RouteOf(routing, "x.e0"), "Folder0");
    EXPECT_EQ(RouteOf(routing, "x.e" + std::to_string(kMaxPathsLines - 1)),
              "Folder" + std::to_string(kMaxPathsLines - 1));
    EXPECT_EQ(RouteOf(routing, "x.e" + std::to_string(kMaxPathsLines)), "-");
}

// Extensions match in any letter case ("DM-Deck16][.UNR" gives maps), and FolderNameFor returns
// the folder in lower case or "" for an unknown extension. Music serves both .umx and .umr, yet
// ShippedFolders lists it once.
TEST(ContentRouting, FolderNamesAreLowerCaseAndShippedFoldersEachOnce) {
    const ContentRouting routing(test::UnrealTournament().routes);
    EXPECT_EQ(routing.FolderNameFor("DM-Deck16][.UNR"), "maps");
    EXPECT_EQ(routing.FolderNameFor("Song.umx"), "music");
    EXPECT_EQ(routing.FolderNameFor("Song.umr"), "music");
    EXPECT_EQ(routing.FolderNameFor("Readme.txt"), "");
    EXPECT_EQ(routing.ShippedFolders(),
              (std::vector<std::string_view>{"Maps", "Textures", "Music", "Sounds", "System"}));
}

// --- The game's ini ------------------------------------------------------------------------

TEST(GameIni, ReadsCoreSystemWithPathsInBothFormsAndTheFirstOfEachSetting) {
    test::TempFolder root;
    // The settings are read from both plain "Paths=" and indexed "Paths[0]=" keys, in any key case
    // ("paths[1]"). CachePath appears twice and the first value, "../MyCache", is kept.
    test::WriteGameIni(root.Path(), "Game.ini",
                       {"CachePath=../MyCache", "CacheExt=.abc", "Paths=../Maps/*.unr",
                        "Paths[0]=../Textures/*.utx", "paths[1]=../Sounds/*.uax",
                        "CachePath=../Second", "PurgeCacheDays=14"});
    // ReadGameIni returns nothing only when the file cannot be read as an ini. Here it must
    // succeed, so ASSERT stops the test before any dereference.
    const std::optional<GameIniSettings> ini = ReadGameIni(root / "Game.ini");
    ASSERT_TRUE(ini);
    EXPECT_TRUE(ini->hasCoreSystem);
    EXPECT_EQ(ini->cachePath, "../MyCache");
    EXPECT_EQ(ini->cacheExt, ".abc");
    // PurgeCacheDays stays as the text of its value here; only the install turns it into a number.
    EXPECT_EQ(ini->purgeCacheDays, "14");
    // The [Engine.Engine] section's Paths line is not [Core.System]'s.
    EXPECT_EQ(ini->paths,
              (std::vector<std::string>{"../Maps/*.unr", "../Textures/*.utx", "../Sounds/*.uax"}));
}

// The engine reads a [Core.System] that appears again as part of the first: the lines of both
// count, and a setting the later one sets again takes its value there.
TEST(GameIni, ASectionThatAppearsAgainAddsToTheFirst) {
    // One ini text and the settings and Paths lines expected from all of its [Core.System]
    // sections together.
    struct Case {
        std::string text;
        std::string cachePath, cacheExt, purgeCacheDays;
        std::vector<std::string> paths;
    };
    // In the first case, the decoy CachePath sits under [Engine.Engine] and is ignored. In the
    // second, "[ core.SYSTEM ]" matches despite spaces and case, and its first CachePath
    // "../Second" replaces "../First". CacheExt is not set again and stays ".abc", PurgeCacheDays
    // becomes "3", and the Paths lines of both sections are kept in order. In the third, empty
    // sections change nothing, ".xyz" replaces ".abc", and a later empty "CacheExt=" leaves
    // ".xyz".
    const std::vector<Case> cases = {
        {"[Core.System]\nFoo=1\n[Engine.Engine]\nCachePath=../Decoy\n"
         "[Core.System]\nCachePath=../MyCache\n",
         "../MyCache",
         "",
         "",
         {}},
        {"[Core.System]\r\nCachePath=../First\r\nCacheExt=.abc\r\nPaths=../Maps/*.unr\r\n"
         "PurgeCacheDays=30\r\n[URL]\r\nPort=7777\r\n[ core.SYSTEM ]\r\nCachePath=../Second\r\n"
         "CachePath=../Third\r\nPaths[0]=../Textures/*.utx\r\nPurgeCacheDays=3\r\n",
         "../Second",
         ".abc",
         "3",
         {"../Maps/*.unr", "../Textures/*.utx"}},
        {"[Core.System]\nCacheExt=.abc\n[Core.System]\n[Core.System]\nCacheExt=.xyz\n"
         "[Core.System]\nCacheExt=\n",
         "",
         ".xyz",
         "",
         {}},
    };
    // One folder serves every case; each case overwrites the same Game.ini.
    test::TempFolder root;
    for (const Case& c : cases) {
        test::WriteFile(root / "Game.ini", c.text);
        const std::optional<GameIniSettings> ini = ReadGameIni(root / "Game.ini");
        // Every text here holds a [Core.System] section, so a failed read ends the test and names
        // the text.
        ASSERT_TRUE(ini) << c.text;
        EXPECT_TRUE(ini->hasCoreSystem) << c.text;
        EXPECT_EQ(ini->cachePath, c.cachePath) << c.text;
        EXPECT_EQ(ini->cacheExt, c.cacheExt) << c.text;
        EXPECT_EQ(ini->purgeCacheDays, c.purgeCacheDays) << c.text;
        EXPECT_EQ(ini->paths, c.paths) << c.text;
    }
}

// A folder named like an ini, a file larger than kGameIniLimit, a missing file and, off Windows, a
// named pipe must each be refused. The pipe must also be refused without waiting for a writer.
TEST(GameIni, SomethingThatIsNoReadableSmallFileIsNoIni) {
    test::TempFolder root;
    test::MakeFolders(root / "Folder.ini");
    test::WriteFile(root / "Huge.ini",
                    "[Core.System]\nCachePath=../Cache\n" + std::string(kGameIniLimit, ';'));
    std::vector<const char*> names = {"Folder.ini", "Huge.ini", "Missing.ini"};
#ifndef _WIN32  // a named pipe in a folder: Linux's
    // No process ever opens the pipe for writing, so a reader that opened and read it would block.
    ASSERT_EQ(::mkfifo((root / "Pipe.ini").c_str(), 0600), 0);
    names.push_back("Pipe.ini");
#endif
    for (const char* name : names)
        EXPECT_FALSE(ReadGameIni(root / name)) << name;
}

// --- What a game folder holds ----------------------------------------------------------------

class GameFolderTest : public ::testing::Test {
protected:
    // A game folder whose System holds `ini` (none when "") written with `core`.
    std::string MakeGame(const std::string& name, const std::string& ini,
                         const std::vector<std::string>& core) {
        // Only System is made; any cache folder is added by the case that needs one.
        const std::string game = root_ / name;
        test::MakeFolders(game + "/System");
        if (!ini.empty())
            test::WriteGameIni(game + "/System", ini, core);
        // The returned folder ends in a separator, so callers append "System/..." or "cache/"
        // directly.
        return test::SystemPath(game + "/");
    }

    // Declared before home_ and homeEnv_, so the temporary folder exists before either is built
    // from it.
    test::TempFolder root_;
    std::string home_ = root_ / "home";
    // HOME points into the temporary folder for the life of each test. Lookups in the player's
    // home then see only what a test writes there.
    test::ScopedEnvironment homeEnv_{"HOME", home_.c_str()};
};

// The ini in System decides the game, matched by file name in any letter case. With no ini, the
// folder is taken as Unreal Tournament.
TEST_F(GameFolderTest, TheIniInSystemTellsTheGameInAnyLetterCase) {
    struct Case {
        std::string ini;
        std::string name;
    };
    const std::vector<Case> cases = {
        {"UnrealTournament.ini", "Unreal Tournament"},
        {"ut2004.INI", "Unreal Tournament 2004"},
        {"UT2003.ini", "Unreal Tournament 2003"},
        {"Unreal.ini", "Unreal"},
        {"DeusEx.ini", "Deus Ex"},
        {"KillingFloor.ini", "Killing Floor"},
        {"", "Unreal Tournament"},  // knowing nothing, the game Varnhold has always served
    };
    for (const Case& c : cases) {
        // The folder name joins the game's name and the ini name, so every case gets a folder of
        // its own, including the one with no ini.
        const std::string game = MakeGame("g-" + c.name + c.ini, c.ini, {});
        EXPECT_EQ(DescribeGameFolder(game).name, c.name) << c.ini;
    }
    // A folder with several known inis is the first game of the table.
    const std::string both = MakeGame("both", "UT2004.ini", {});
    // UT2004.ini was written first, yet Unreal Tournament wins as the earlier game of the table.
    test::WriteGameIni(both + "System", "UnrealTournament.ini", {});
    EXPECT_EQ(DescribeGameFolder(both).name, "Unreal Tournament");
    // Without an ini, the game it was found as.
    const std::string bare = MakeGame("bare", "", {});
    // With no ini to read, the game passed in as the one it was found as gives the name.
    EXPECT_EQ(DescribeGameFolder(bare, &GameFamily()[1]).name, "Unreal Tournament 2004");
}

TEST_F(GameFolderTest, AGameOfTheFamilyReadsItsCacheAndRoutingFromItsIni) {
    // Indices 1 and 2 of kUT2004Core are its CachePath and CacheExt lines.
    std::vector<std::string> core = kUT2004Core;
    core[1] = "CachePath=../DownloadCache";
    core[2] = "CacheExt=.uc2";
    const std::string game = MakeGame("UT2004", "UT2004.ini", core);
    // The ini says DownloadCache, but only "downloadcache" exists on disk. The expected folder
    // shows the lookup finds it regardless of letter case.
    test::MakeFolders(game + "downloadcache");
    const GameInstall install = DescribeGameFolder(game);
    // The install points at the family table's own entry, so identity is compared by address.
    EXPECT_EQ(install.game, &GameFamily()[1]);
    EXPECT_EQ(install.cacheFolder,
              test::SystemPath(game + "downloadcache/"));  // found in its letter case
    EXPECT_EQ(install.cacheExtension, ".uc2");
    EXPECT_EQ(install.settingsIni, test::SystemPath(game + "System/UT2004.ini"));
    // These folders come from kUT2004Core's Paths lines. ".unr" has no line there, and since
    // usable Paths replace the table, it routes nowhere.
    for (const auto& [file, folder] :
         std::vector<std::pair<std::string, std::string>>{{"DM-Rankin.ut2", "Maps"},
                                                          {"Pipes.usx", "StaticMeshes"},
                                                          {"Hand.ukx", "Animations"},
                                                          {"Mod.u", "System"},
                                                          {"DM-Deck16][.unr", "-"}}) {
        EXPECT_EQ(RouteOf(install.routing, file), folder) << file;
    }
}

TEST_F(GameFolderTest, OddSettingsFallBackToTheUsualCacheAndTheTable) {
    // A CachePath three levels up, an extension holding a path, an absolute Paths line and one
    // climbing above the game folder are all refused. The usual cache/, ".uxx" and the table's
    // routes are used instead.
    const std::string game = MakeGame("UT2004", "UT2004.ini",
                                      {"CachePath=../../../elsewhere", "CacheExt=uxx/..",
                                       "Paths=/abs/*.ut2", "Paths=../../out/*.utx"});
    const GameInstall install = DescribeGameFolder(game);
    EXPECT_EQ(install.cacheFolder, test::SystemPath(game + "cache/"));
    EXPECT_EQ(install.cacheExtension, ".uxx");
    EXPECT_EQ(RouteOf(install.routing, "DM-Rankin.ut2"), "Maps");  // the table's row
    EXPECT_EQ(RouteOf(install.routing, "Pipes.usx"), "StaticMeshes");
}

TEST_F(GameFolderTest, AnIniThatCannotBeReadStillTellsTheGameAndItsTableRoutes) {
    // Each kind makes System/UT2004.ini exist in name but not be readable: a folder, a file beyond
    // the size limit, a binary file and, off Windows, a named pipe.
    std::vector<std::string> kinds = {"folder", "huge", "binary"};
#ifndef _WIN32  // a named pipe in a folder: Linux's
    kinds.push_back("pipe");
#endif
    for (const std::string& kind : kinds) {
        // The game is made without an ini so that each kind can put its own object at the ini's
        // path.
        const std::string game = MakeGame("UT2004-" + kind, "", {});
        const std::string ini = game + "System/UT2004.ini";
        if (kind == "folder")
            test::MakeFolders(ini);
#ifndef _WIN32
        else if (kind == "pipe")
            ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0);
#endif
        else if (kind == "huge")
            test::WriteFile(ini, "[Core.System]\nPaths=../Elsewhere/*.ut2\n" +
                                     std::string(kGameIniLimit, '\n'));
        else
            test::WriteFile(ini, std::string_view("\0\xff\xfe[Core.System\0Paths=..", 24));
        const GameInstall install = DescribeGameFolder(game);
        // Even unread, the ini's file name still tells the game; the cache and the routes then
        // fall back to that game's defaults.
        EXPECT_EQ(install.name, "Unreal Tournament 2004") << kind;
        EXPECT_EQ(install.cacheFolder, test::SystemPath(game + "cache/")) << kind;
        EXPECT_EQ(RouteOf(install.routing, "DM-Rankin.ut2"), "Maps") << kind;
        EXPECT_EQ(RouteOf(install.routing, "Jugg.ukx"), "Animations") << kind;
    }
}

TEST_F(GameFolderTest, ACacheNamedInASecondCoreSystemSectionIsTheGames) {
    const std::string game = MakeGame("UT2004", "", {});
    // The cache is named only in the second [Core.System] section, past an [Engine.Engine]
    // section, while PurgeCacheDays comes from the first.
    test::WriteFile(game + "System/UT2004.ini",
                    "[Core.System]\r\nPurgeCacheDays=30\r\n[Engine.Engine]\r\n"
                    "GameEngine=Engine.GameEngine\r\n[Core.System]\r\nCachePath=../MyCache\r\n");
    // An index is written so the named cache folder exists and holds one.
    test::WriteFile(game + "MyCache/cache.ini", "[Cache]\r\n");
    const GameInstall install = DescribeGameFolder(game);
    EXPECT_EQ(install.cacheFolder, test::SystemPath(game + "MyCache/"));
    // The text "30" from the ini arrives here as a number.
    EXPECT_EQ(install.purgeCacheDays, 30);
}

TEST_F(GameFolderTest, UnrealTournamentKeepsItsRoutingAndCacheWhateverItsIniSays) {
    // The ini names another cache, extension and a route for .unr. Unreal Tournament keeps cache/,
    // ".uxx" and its table regardless, including .umr going to Music.
    const std::string game =
        MakeGame("UT", "UnrealTournament.ini",
                 {"CachePath=../Elsewhere", "CacheExt=.abc", "Paths=../Levels/*.unr"});
    const GameInstall install = DescribeGameFolder(game);
    EXPECT_EQ(install.cacheFolder, test::SystemPath(game + "cache/"));
    EXPECT_EQ(install.cacheExtension, ".uxx");
    EXPECT_EQ(RouteOf(install.routing, "DM-Deck16][.unr"), "Maps");
    EXPECT_EQ(RouteOf(install.routing, "Song.umr"), "Music");
}

TEST_F(GameFolderTest, AGameOnlyItsOwnIniDescribesIsServed) {
    // Postal2.ini is not a game of the family, yet its CachePath makes it describe the game: no
    // family entry, a name taken from the ini's file name, and routes only from its own Paths.
    const std::string game = MakeGame(
        "Postal", "Postal2.ini",
        {"CachePath=../Cache", "CacheExt=.uxx", "Paths=../Maps/*.fuk", "Paths=../Textures/*.utx"});
    // The engine's template, which names a cache too, is not the game's.
    test::WriteGameIni(game + "System", "Default.ini", {"CachePath=../Cache"});
    const GameInstall install = DescribeGameFolder(game);
    EXPECT_EQ(install.game, nullptr);
    EXPECT_EQ(install.name, "Postal2");
    EXPECT_EQ(RouteOf(install.routing, "Level.fuk"), "Maps");
    // ".u" has no Paths line in Postal2.ini and no family table stands behind it, so it routes
    // nowhere.
    EXPECT_EQ(RouteOf(install.routing, "Mod.u"), "-");
    // An ini without CachePath describes no game.
    const std::string other = MakeGame("Other", "Other.ini", {"Paths=../Maps/*.xyz"});
    // Other.ini has Paths but no CachePath, so the folder falls back to Unreal Tournament.
    EXPECT_EQ(DescribeGameFolder(other).name, "Unreal Tournament");
}

#ifndef _WIN32  // the native Linux game's homes
TEST_F(GameFolderTest, ANativeHomesIniAndCacheCountBeforeTheGameFolders) {
    const std::string game = MakeGame("ut2004", "UT2004.ini", kUT2004Core);
    // The player's home: its own ini routes maps elsewhere and names its cache.
    std::vector<std::string> homeCore = kUT2004Core;
    // Index 1 is CachePath and index 4 is the Maps Paths line; the home's ini moves both.
    homeCore[1] = "CachePath=../MyCache";
    homeCore[4] = "Paths=../MyMaps/*.ut2";
    test::WriteGameIni(home_ + "/.ut2004/System", "UT2004.ini", homeCore);
    const std::string homeCache =
        test::MakeGameFolder(home_ + "/.ut2004", {{"K1", "DM-Home.ut2", "m"}}, false);
    // MakeGameFolder writes Cache/; the home's ini names MyCache.
    test::WriteFile(home_ + "/.ut2004/MyCache/cache.ini", "[Cache]\r\nK1=DM-Home.ut2\r\n");
    const GameInstall install = DescribeGameFolder(game);
    // The home's cache and ini win over the game folder's while the game folder's own Cache holds
    // no index.
    EXPECT_EQ(install.cacheFolder, home_ + "/.ut2004/MyCache/");
    EXPECT_EQ(install.settingsIni, home_ + "/.ut2004/System/UT2004.ini");
    EXPECT_EQ(RouteOf(install.routing, "DM-Home.ut2"), "MyMaps");
    (void)homeCache;

    // A game folder with its own index keeps its own cache and ini.
    test::WriteFile(game + "Cache/cache.ini", "[Cache]\r\n");
    const GameInstall own = DescribeGameFolder(game);
    EXPECT_EQ(own.cacheFolder, game + "Cache/");
    EXPECT_EQ(own.settingsIni, game + "System/UT2004.ini");
    EXPECT_EQ(RouteOf(own.routing, "DM-Home.ut2"), "Maps");
}
#endif

// --- Stored files named by GUID and number ------------------------------------------------

TEST_F(GameFolderTest, KeysOfAGuidAndANumberNameTheGuidsStoredFileInIndexOrder) {
    const std::string game = MakeGame("UT2004", "UT2004.ini", kUT2004Core);
    // Keys are a GUID, a dash and a number. Their stored file is "<GUID>.uxx", found in any letter
    // case. guidB's file is written in lower case with ".UXX".
    const std::string guidA = "41DC369D43B02F6411CE75B26A5C4022";
    const std::string guidB = "0A1B2C3D4E5F60718293A4B5C6D7E8F9";
    const std::string guidC = "FFEEDDCCBBAA99887766554433221100";
    test::WriteFile(game + "Cache/cache.ini",
                    "[Cache]\r\n" + guidA + "-1=DM-Rankin.ut2\r\n" + guidB + "-12=Pipes.usx\r\n" +
                        guidC + "-1=Missing.utx\r\nPLAIN=Plain.utx\r\n" + guidC + "-x=Odd.utx\r\n");
    test::WriteFile(game + "Cache/" + guidA + ".uxx", "a");
    test::WriteFile(game + "Cache/" + "0a1b2c3d4e5f60718293a4b5c6d7e8f9" + ".UXX",
                    "b");  // another case
    test::WriteFile(game + "Cache/PLAIN.uxx", "p");
    test::WriteFile(game + "Cache/" + guidC + "-x.uxx", "o");  // not GUID-N: its own name
    const GameInstall install = DescribeGameFolder(game);
    // StoredFileNamingOf(install) gives UT2004's rule for naming stored files.
    // UnreadableIndex::Throws turns an unreadable index into an exception rather than an empty
    // catalog.
    const CacheCatalog catalog =
        ReadCacheCatalog(CacheIndexOf(install.cacheFolder), install.cacheFolder,
                         StoredFileNamingOf(install), UnreadableIndex::Throws);
    std::vector<std::string> listed;
    for (const CacheEntry& entry : catalog)
        listed.push_back(std::string(entry.FileName) + " " +
                         test::ReadFile(std::string(entry.StoredPath)));
    EXPECT_EQ(listed, (std::vector<std::string>{"DM-Rankin.ut2 a", "Pipes.usx b", "Plain.utx p",
                                                "Odd.utx o"}));

    // Unreal Tournament keeps its rule: a key names KEY.uxx, nothing else.
    const CacheCatalog asUT =
        ReadCacheCatalog(CacheIndexOf(install.cacheFolder), install.cacheFolder,
                         test::UnrealTournamentNaming(), UnreadableIndex::Throws);
    // Under Unreal Tournament's rule, only PLAIN.uxx and the "guidC-x" file exist under their
    // keys' own names, so two entries are listed.
    EXPECT_EQ(asUT.size(), 2u);
}

}  // namespace
}  // namespace varnhold
