// Native Linux installs: the game found through the home's log or the usual places, and its
// cache found in the home, each with HOME set to a temporary home for the test.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "game/cache_folder.h"
#include "game/game_folder.h"
#include "game/game_install.h"
#include "game/native_install.h"
#include "platform/registry/registry_error.h"
#include "tests/support/cache_snapshot.h"
#include "tests/support/fixture_game.h"
#include "tests/support/temp_folder.h"

namespace varnhold {
namespace {

namespace fs = std::filesystem;

// The first native install of Unreal Tournament found, as the search at start takes it.
std::optional<std::string> FirstNativeGameFolder() {
    const std::vector<std::string> found = NativeGameFolders(test::UnrealTournament());
    if (found.empty())
        return std::nullopt;
    return found.front();
}

// What the lookups give when the home holds nothing: only a system-wide install, if this
// machine has one.
std::optional<std::string> NothingInTheHome() {
    if (test::SystemWideInstallPresent())
        return "/usr/local/games/ut/";
    return std::nullopt;
}

// A temporary home set as HOME, and a Wine prefix that does not exist.
class NativeHome : public ::testing::Test {
protected:
    // A game folder as any install has it: a System folder. Returns it with a trailing "/".
    std::string MakeGame(const std::string& folder) {
        test::MakeFolders(folder + "/System");
        return folder + "/";
    }
    // A cache holding an index and one stored file, in a native home or a game folder.
    std::string MakeCache(const std::string& folder, const std::string& name = "DM-Home.unr") {
        return test::MakeGameFolder(folder, {{"K1", name, "map"}}, false);
    }
    std::string Utpg() const { return home_ + "/.utpg"; }
    std::string Loki() const { return home_ + "/.loki/ut"; }

    test::TempFolder root_;
    std::string home_ = root_ / "home";
    test::ScopedEnvironment homeEnv_{"HOME", home_.c_str()};
    test::ScopedEnvironment prefixEnv_{"WINEPREFIX", (root_ / "no-prefix").c_str()};
};

TEST_F(NativeHome, HomesAndUsualPlacesInTheirOrder) {
    EXPECT_EQ(NativeHomeFolders(test::UnrealTournament()),
              (std::vector<std::string>{home_ + "/.utpg/", home_ + "/.loki/ut/"}));
    EXPECT_EQ(UsualInstallFolders(test::UnrealTournament()),
              (std::vector<std::string>{home_ + "/.local/share/OldUnreal/UnrealTournament/",
                                        home_ + "/.local/games/ut/", home_ + "/games/ut/",
                                        "/usr/local/games/ut/"}));
}

TEST_F(NativeHome, FindsTheGame) {
    // Found only through a log that names it.
    const std::string unusual = root_ / "My Games/UT 469";
    MakeGame(unusual);
    const std::string installer = home_ + "/.local/share/OldUnreal/UnrealTournament";
    const struct {
        const char* what;
        std::function<void()> make;
        std::optional<std::string> want;  // nullopt: nothing in the home
    } cases[] = {
        {"the log names an unusual place with a space",
         [&] { test::WriteNativeLog(Utpg(), unusual); }, test::CanonicalFolder(unusual)},
        {"no log: the installer's place", [&] { MakeGame(installer); }, installer + "/"},
        {"the older port's log", [&] { test::WriteNativeLog(Loki(), unusual); },
         test::CanonicalFolder(unusual)},
        {"the patched build's log before the older port's",
         [&] {
             MakeGame(root_ / "old");
             test::WriteNativeLog(Utpg(), unusual);
             test::WriteNativeLog(Loki(), root_ / "old");
         },
         test::CanonicalFolder(unusual)},
        {"a log before the usual places",
         [&] {
             MakeGame(installer);
             test::WriteNativeLog(Utpg(), unusual);
         },
         test::CanonicalFolder(unusual)},
        {"the log names System64, as 64-bit builds do",
         [&] {
             test::MakeFolders(unusual + "/System64");
             test::WriteFile(Utpg() + "/System/UnrealTournament.log",
                             "Init: Base directory: " + unusual + "/System64/\n");
         },
         test::CanonicalFolder(unusual)},
        {"a log naming a missing folder falls through to the usual places",
         [&] {
             MakeGame(home_ + "/games/ut");
             test::WriteNativeLog(Utpg(), root_ / "gone");
         },
         home_ + "/games/ut/"},
        {"the installer's place before ~/.local/games/ut and ~/games/ut",
         [&] {
             MakeGame(home_ + "/games/ut");
             MakeGame(home_ + "/.local/games/ut");
             MakeGame(installer);
         },
         installer + "/"},
        {"~/.local/games/ut before ~/games/ut",
         [&] {
             MakeGame(home_ + "/games/ut");
             MakeGame(home_ + "/.local/games/ut");
         },
         home_ + "/.local/games/ut/"},
        {"a usual place without a System folder is passed over",
         [&] { test::MakeFolders(installer + "/Maps"); }, std::nullopt},
        {"a home cache without a game", [&] { MakeCache(Utpg()); }, std::nullopt},
        {"nothing at all", [] {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(home_);
        test::MakeFolders(home_);
        c.make();
        const std::optional<std::string> want = c.want ? c.want : NothingInTheHome();
        EXPECT_EQ(FirstNativeGameFolder(), want);
        EXPECT_EQ(test::LocatedGameFolder(), want);
    }
}

TEST_F(NativeHome, TheWineRegistryComesFirst) {
    const std::string wineGame = root_ / "drive/Games/UnrealTournament";
    MakeGame(wineGame);
    test::MakeWinePrefix(root_ / "prefix", root_ / "drive",
                         R"("Folder"="C:\\Games\\UnrealTournament")");
    const std::string native = MakeGame(home_ + "/.local/share/OldUnreal/UnrealTournament");
    test::WriteNativeLog(Utpg(), native);
    const test::ScopedEnvironment prefix("WINEPREFIX", (root_ / "prefix").c_str());
    EXPECT_EQ(test::LocatedGameFolder(), test::CanonicalFolder(wineGame));

    // A registry folder that is not there leaves the native install.
    fs::remove_all(wineGame);
    EXPECT_EQ(test::LocatedGameFolder(), test::CanonicalFolder(native));

    // A registry that cannot be read is reported, as ever, before anything else is looked at.
    test::WriteFile(root_ / "prefix/system.reg",
                    "WINE REGISTRY Version 2\n"
                    "[Software\\\\Unreal Technology\\\\Installed Apps\\\\UnrealTournament] 1\n"
                    "\"Folder\"=dword:00000001\n");
    EXPECT_THROW(test::LocatedGameFolder(), RegistryError);
}

TEST_F(NativeHome, AHomeThatIsALinkIsFollowed) {
    const std::string real = root_ / "real-home";
    const std::string game = MakeGame(real + "/games/ut");
    MakeCache(real + "/.utpg");
    fs::remove_all(home_);
    fs::create_directory_symlink(real, home_);
    EXPECT_EQ(test::LocatedGameFolder(), home_ + "/games/ut/");
    EXPECT_EQ(DescribeGameFolder(home_ + "/games/ut/").cacheFolder, home_ + "/.utpg/Cache/");

    // And a native home that is itself a link.
    fs::remove_all(real + "/.utpg");
    MakeCache(root_ / "elsewhere");
    fs::create_directory_symlink(root_ / "elsewhere", real + "/.utpg");
    EXPECT_EQ(DescribeGameFolder(game).cacheFolder, home_ + "/.utpg/Cache/");
}

// The game folder's own index first; else, for a game folder, the first native home's cache
// that holds an index; else the game folder's own cache.
TEST_F(NativeHome, TheCacheOfAGameFolder) {
    const std::string game = root_ / "ut";
    const struct {
        const char* what;
        std::function<void()> make;
        std::string want;
    } cases[] = {
        {"its own index",
         [&] {
             MakeGame(game);
             MakeCache(game);
             MakeCache(Utpg());
         },
         game + "/Cache/"},
        {"own cache without an index: the patched build's home",
         [&] {
             MakeGame(game);
             test::MakeFolders(game + "/Cache");
             MakeCache(Utpg());
             MakeCache(Loki());
         },
         Utpg() + "/Cache/"},
        {"no own cache, an empty patched home: the older port's home",
         [&] {
             MakeGame(game);
             test::MakeFolders(Utpg() + "/Cache");
             MakeCache(Loki());
         },
         Loki() + "/Cache/"},
        {"a home cache in other letter case",
         [&] {
             MakeGame(game);
             test::MakeFolders(Utpg() + "/CACHE");
             test::WriteFile(Utpg() + "/CACHE/Cache.INI", "[Cache]\n");
         },
         Utpg() + "/CACHE/"},
        {"not a game folder: its own cache, whatever the home holds",
         [&] {
             test::MakeFolders(game + "/Maps");
             MakeCache(Utpg());
         },
         game + "/cache/"},
        {"no index anywhere: its own cache",
         [&] {
             MakeGame(game);
             test::MakeFolders(game + "/Cache");
             test::MakeFolders(Utpg() + "/Cache");
         },
         game + "/Cache/"},
        {"a folder in place of the home's index",
         [&] {
             MakeGame(game);
             test::MakeFolders(Utpg() + "/Cache/cache.ini");
         },
         game + "/cache/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(home_);
        fs::remove_all(game);
        test::MakeFolders(home_);
        c.make();
        EXPECT_EQ(DescribeGameFolder(game).cacheFolder, c.want);
        EXPECT_EQ(DescribeGameFolder(game + "/").cacheFolder, c.want);
    }
}

TEST_F(NativeHome, EveryInstallOnceInOrder) {
    const std::string wineGame = root_ / "drive/Games/UnrealTournament";
    MakeGame(wineGame);
    test::MakeWinePrefix(root_ / "prefix", root_ / "drive",
                         R"("Folder"="C:\\Games\\UnrealTournament")");
    const test::ScopedEnvironment prefix("WINEPREFIX", (root_ / "prefix").c_str());
    const std::string installer = MakeGame(home_ + "/.local/share/OldUnreal/UnrealTournament");
    MakeGame(home_ + "/games/ut");
    const std::string old = MakeGame(root_ / "old ut");
    test::WriteNativeLog(Utpg(), installer);  // the same install as the usual place
    test::WriteNativeLog(Loki(), old);
    // ~/.local/games/ut is a link to ~/games/ut: one install, reached twice.
    test::MakeFolders(home_ + "/.local/games");
    fs::create_directory_symlink(home_ + "/games/ut", home_ + "/.local/games/ut");

    // The link comes first in the usual places, so it stands for ~/games/ut.
    std::vector<std::string> expected = {test::CanonicalFolder(wineGame),
                                         test::CanonicalFolder(installer),
                                         test::CanonicalFolder(old), home_ + "/.local/games/ut/"};
    if (test::SystemWideInstallPresent())
        expected.push_back("/usr/local/games/ut/");
    FoundGameFolders found = FindAllGameFolders();
    EXPECT_EQ(found.Folders(), expected);
    EXPECT_EQ(found.registryError, "");

    // A registry that cannot be read hides its install only.
    test::WriteFile(root_ / "prefix/system.reg",
                    "WINE REGISTRY Version 2\n"
                    "[Software\\\\Unreal Technology\\\\Installed Apps\\\\UnrealTournament] 1\n"
                    "\"Folder\"=dword:00000001\n");
    found = FindAllGameFolders();
    expected.erase(expected.begin());
    EXPECT_EQ(found.Folders(), expected);
    EXPECT_EQ(found.registryError, "Invalid data type for 'Folder'");
}

TEST_F(NativeHome, NothingInTheHomeIsWritten) {
    const std::string game = MakeGame(home_ + "/.local/share/OldUnreal/UnrealTournament");
    test::WriteNativeLog(Utpg(), game);
    MakeCache(Utpg());
    MakeCache(Loki());
    MakeGame(home_ + "/games/ut");
    const test::FolderSnapshot before(home_);

    EXPECT_EQ(test::LocatedGameFolder(), test::CanonicalFolder(game));
    EXPECT_FALSE(FindAllGameFolders().Folders().empty());
    EXPECT_EQ(DescribeGameFolder(game).cacheFolder, Utpg() + "/Cache/");
    EXPECT_EQ(DescribeGameFolder(root_ / "missing").cacheFolder, root_ / "missing/cache/");

    EXPECT_EQ(test::FolderSnapshot(home_).DifferenceFrom(before), "");
}

// Logs that are not what the game writes give no game folder, and never a wrong one.
TEST_F(NativeHome, BadLogsAreHarmless) {
    const std::string game = MakeGame(root_ / "ut");
    const std::string log = Utpg() + "/System/UnrealTournament.log";
    std::string garbage;
    for (unsigned i = 0; i < (1u << 20); ++i)
        garbage += char((i * 7919u) % 251);
    // The line straddles the read limit where its first part names an existing folder.
    const std::string line = "Init: Base directory: " + game + "System/Deeper/\n";
    const std::string cutAtLimit = std::string(kLogReadLimit - line.size() + 8, 'x') + "\n" + line;
    const struct {
        const char* what;
        std::string bytes;
        std::optional<std::string> want;
    } cases[] = {
        {"as the game writes it", "Init: Base directory: " + game + "System/\n",
         test::CanonicalFolder(game)},
        {"CRLF line ends", "Log: x\r\nInit: Base directory: " + game + "System/\r\n",
         test::CanonicalFolder(game)},
        {"the last line, without its line end", "Init: Base directory: " + game + "System",
         test::CanonicalFolder(game)},
        {"binary", garbage, std::nullopt},
        {"binary, then the line past the read limit",
         garbage + "\nInit: Base directory: " + game + "System/\n", std::nullopt},
        {"a line cut by the read limit", cutAtLimit, std::nullopt},
        {"names a missing folder", "Init: Base directory: " + root_ / "gone/System/\n",
         std::nullopt},
        {"names a file", "Init: Base directory: " + log + "\n", std::nullopt},
        {"a relative path", "Init: Base directory: ut/System/\n", std::nullopt},
        {"names a folder whose parent holds no System folder",
         "Init: Base directory: " + root_ / "ut\n", std::nullopt},
        {"names the root", "Init: Base directory: /\n", std::nullopt},
        {"a NUL inside the path",
         "Init: Base directory: " + game + std::string("System\0/x/", 10) + "\n", std::nullopt},
        {"a Windows path", "Init: Base directory: C:\\UnrealTournament\\System\\\n", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::WriteFile(log, c.bytes);
        EXPECT_EQ(GameFolderFromLog(log), c.want);
    }
}

TEST_F(NativeHome, AHugeLogIsReadOnlyAtItsStart) {
    const std::string game = MakeGame(root_ / "ut");
    const std::string log = Utpg() + "/System/UnrealTournament.log";
    // 8 GiB, almost all of it a hole: reading it whole would take long and more memory than
    // the machine has.
    test::WriteFile(log, "Init: Base directory: " + game + "System/\n");
    fs::resize_file(log, 8ull << 30);
    EXPECT_EQ(GameFolderFromLog(log), test::CanonicalFolder(game));
    test::WriteFile(log, "Log: nothing here\n");
    fs::resize_file(log, 8ull << 30);
    EXPECT_EQ(GameFolderFromLog(log), std::nullopt);
}

TEST_F(NativeHome, ALogThatIsNotAFile) {
    const std::string game = MakeGame(root_ / "ut");
    const std::string log = Utpg() + "/System/UnrealTournament.log";
    test::MakeFolders(Utpg() + "/System");

    // A named pipe with no writer: opening it must not wait for one.
    ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
    EXPECT_EQ(GameFolderFromLog(log), std::nullopt);
    EXPECT_EQ(FirstNativeGameFolder(), NothingInTheHome());
    fs::remove(log);

    test::MakeFolders(log);
    EXPECT_EQ(GameFolderFromLog(log), std::nullopt);
    fs::remove(log);

    // A link to the real log is followed; the log's name is found in any letter case.
    test::WriteFile(root_ / "real.log", "Init: Base directory: " + game + "System/\n");
    fs::create_symlink(root_ / "real.log", Utpg() + "/System/unrealtournament.LOG");
    EXPECT_EQ(FirstNativeGameFolder(), test::CanonicalFolder(game));
}

}  // namespace
}  // namespace varnhold
