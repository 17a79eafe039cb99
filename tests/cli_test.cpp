// varnhold-cli run as a separate process on fixture game folders, as a script would run it.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/cache_snapshot.h"
#include "tests/support/cli_output.h"
#include "tests/support/cli_process.h"
#include "tests/support/conformance.h"
#ifndef _WIN32
#include "tests/support/file_permissions.h"
#endif
#include "tests/support/fixture_game.h"
#include "tests/support/temp_folder.h"

namespace varnhold {
namespace {

namespace fs = std::filesystem;

const std::string kCli = VARNHOLD_CLI;
const std::string& kIndexDir = test::ConformanceIndexFolder();

using Outcome = test::CliOutcome;

// A folder that does not exist, so the lookup finds no game unless a test makes a prefix.
std::string NoPrefix() {
    return "/nonexistent/varnhold-test-prefix";
}

using Invocation = test::ProgramRun;

// The fixtures' stored files are stand-in bytes, not packages, which install and export skip as
// damaged: the runs that copy them give --damaged.

// A run of `args` with everything else as ProgramRun has it.
Invocation Call(std::vector<std::string> args) {
    Invocation call;
    call.args = std::move(args);
    return call;
}

// `home` is HOME for the child; "" for the Wine prefix's folder. `program` is varnhold-cli
// unless a test names another.
Outcome CliWith(Invocation call, const std::string& home = "", const std::string& program = kCli) {
    call.home = home;
    return test::RunProgram(program, call);
}

Outcome Cli(std::vector<std::string> args, std::string winePrefix = NoPrefix()) {
    Invocation call = Call(std::move(args));
    call.winePrefix = std::move(winePrefix);
    return test::RunProgram(kCli, call);
}

#ifndef _WIN32  // a pseudo-terminal, and the umask: Linux's
// Runs the tool on a pseudo-terminal and answers each "[y/N]" question with the next of
// `answers`. Returns what the terminal showed, without the carriage returns it adds. With
// `errorFile`, standard error goes to that file instead of the terminal.
Outcome CliOnTerminal(std::vector<std::string> args, const std::vector<std::string>& answers,
                      const std::optional<std::string>& errorFile = std::nullopt) {
    return test::RunOnTerminal(kCli, Call(std::move(args)), answers, errorFile);
}

// What the replace question takes, after its words.
const std::string kAnswers = " [y]es, [n]o, [a]ll, [s]kip all, [q]uit: ";

mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}
#endif

// A path written with "/", as the program shows it on this system.
std::string Shown(const std::string& path) {
    return test::SystemPath(path);
}

// A fixture game folder under a temporary folder. Folder() has no trailing "/", as a user
// would type it.
class Game {
public:
    explicit Game(const std::vector<test::CachedFile>& files, bool withContentFolders = true)
        : cache_(test::MakeGameFolder(Folder(), files, withContentFolders)) {}

    std::string Folder() const { return temp_ / "game"; }
    const std::string& Cache() const { return cache_; }
    std::string Stored(const std::string& key) const { return cache_ + key + ".uxx"; }
    std::string Temp(std::string_view relative) const { return temp_ / relative; }

private:
    test::TempFolder temp_;
    std::string cache_;
};

using test::Lines;
using test::ParseJson;
using test::Text;

// ---------------------------------------------------------------------------------------------
// list

TEST(CliList, TextGivesNameFolderAndStoredPathPerEntryInIndexOrder) {
    Game game({{"K1", "DM-Deck.unr", "m"},
               {"K2", "Tab\tName.utx", "t"},
               {"K3", "Café.umx", "u"},
               {"K4", "readme.txt", "r"},
               {"K5", "Gone.unr", "g"},
               {"K6", "Botpack.u", "b"}});
    fs::remove(game.Stored("K5"));  // the window does not list a key without its stored file

    const Outcome result = Cli({"list", "--game", game.Folder()});

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // A tab inside a name is escaped, the tabs between the columns are not: each line has its
    // three columns. --json gives names exactly.
    EXPECT_EQ(result.out, Lines({"DM-Deck.unr\t" + Shown("Maps/") + "\t" + game.Stored("K1"),
                                 "Tab\\tName.utx\t" + Shown("Textures/") + "\t" + game.Stored("K2"),
                                 "Café.umx\t" + Shown("Music/") + "\t" + game.Stored("K3"),
                                 "readme.txt\t-\t" + game.Stored("K4"),
                                 "Botpack.u\t" + Shown("System/") + "\t" + game.Stored("K6")}));
}

TEST(CliList, JsonHoldsEveryNameExactly) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"K1", "Tab\tName.utx"},       {"K2", "Say\"Hi\".unr"},
        {"K3", "Back\\slash.umx"},     {"K4", std::string("Ctl\x01\x1f\x7f.uax")},
        {"K5", "Café-Ωmega-地図.unr"}, {"K6", "readme.txt"}};
    std::vector<test::CachedFile> cached;
    for (const auto& [key, name] : files)
        cached.push_back({key, name, "x"});
    Game game(cached);

    const Outcome result = Cli({"list", "--game", game.Folder(), "--json"});

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    const QJsonObject root = ParseJson(result.out);
    EXPECT_EQ(Text(root["game"]), "Unreal Tournament");
    EXPECT_EQ(Text(root["gameFolder"]), Shown(game.Folder() + "/"));
    const QJsonArray entries = root["entries"].toArray();
    ASSERT_EQ(entries.size(), static_cast<qsizetype>(files.size()));
    const std::string folders[] = {"Textures/", "Maps/", "Music/", "Sounds/", "Maps/", ""};
    for (size_t i = 0; i < files.size(); ++i) {
        const QJsonObject entry = entries[static_cast<qsizetype>(i)].toObject();
        EXPECT_EQ(Text(entry["name"]), files[i].second);
        EXPECT_EQ(Text(entry["folder"]), Shown(folders[i]));
        EXPECT_EQ(Text(entry["stored"]), game.Stored(files[i].first));
    }
    // Control characters are escaped, a tab in its short form; no raw one reaches the output.
    EXPECT_NE(result.out.find(R"("Tab\tName.utx")"), std::string::npos);
    EXPECT_NE(result.out.find(R"("Ctl\u0001\u001f\u007f.uax")"), std::string::npos);
    EXPECT_EQ(
        std::count_if(result.out.begin(), result.out.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\n'; }),
        0);
}

TEST(CliList, WithoutGameUsesTheFolderFoundInTheWinePrefix) {
    test::TempFolder temp;
    test::MakeGameFolder(temp / "drive/Games/UT", {{"K1", "DM-Deck.unr", "m"}});
    test::MakeWinePrefix(temp / "prefix", temp / "drive", R"("Folder"="C:\\Games\\UT")");
    const std::string game = test::FoundOnDriveC(temp / "drive", "Games\\UT");

    const Outcome result = Cli({"list"}, temp / "prefix");

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              Lines({"DM-Deck.unr\t" + Shown("Maps/") + "\t" + Shown(game + "Cache/K1.uxx")}));
}

// Each index of the conformance set, as Cache/cache.ini of a game folder with every stored
// file present: list --json gives the expected entries, in order.
class CliConformance : public testing::TestWithParam<std::string> {};

TEST_P(CliConformance, ListJsonGivesTheExpectedEntriesInOrder) {
    const QJsonObject answer = ParseJson(test::ReadFile(kIndexDir + "/" + GetParam() + ".json"));
    std::vector<std::pair<std::string, std::string>> expected;
    for (const QJsonValue& pair : answer["entries"].toArray()) {
        if (test::StoredFileCanExist(Text(pair[0])))
            expected.emplace_back(Text(pair[0]), Text(pair[1]));
    }
    test::TempFolder temp;
    const std::string game = temp / "game";
    test::WriteFile(game + "/Cache/cache.ini",
                    test::ReadFile(kIndexDir + "/" + GetParam() + ".ini"));
    for (const auto& [key, name] : expected)
        test::WriteFile(game + "/Cache/" + key + ".uxx", "x");

    const Outcome result = Cli({"list", "--json", "--game", game});

    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<std::pair<std::string, std::string>> actual;
    for (const QJsonValue& entry : ParseJson(result.out)["entries"].toArray()) {
        const std::string stored = Text(entry["stored"]);
        const std::string prefix = Shown(game + "/Cache/");
        EXPECT_EQ(stored.substr(0, prefix.size()), prefix);
        std::string key = stored.substr(std::min(prefix.size(), stored.size()));
        EXPECT_TRUE(key.ends_with(".uxx")) << stored;
        key.resize(key.size() - std::min<size_t>(4, key.size()));
        actual.emplace_back(key, Text(entry["name"]));
    }
    EXPECT_EQ(actual, expected);
}

INSTANTIATE_TEST_SUITE_P(AllFiles, CliConformance, testing::ValuesIn(test::ConformanceIndexNames()),
                         [](const auto& info) { return info.param; });

TEST(CliConformanceSet, IsPresent) {
    EXPECT_FALSE(test::ConformanceIndexNames().empty()) << kIndexDir;
}

// Names come from servers: list shows them escaped on a terminal and into a pipe or a file
// alike, so a name can neither hide nor forge a line or a column; --json is exact everywhere.
TEST(CliList, NamesAreEscapedOnATerminalAndIntoAPipe) {
    Game game({{"K1", "\x1b[8mHidden.unr", "x"}, {"K2", "Tab\tName\u202E.utx", "x"}});

    const Outcome piped = Cli({"list", "--game", game.Folder()});

    const std::string escaped =
        Lines({"\\x1b[8mHidden.unr\t" + Shown("Maps/") + "\t" + game.Stored("K1"),
               "Tab\\tName\\u202e.utx\t" + Shown("Textures/") + "\t" + game.Stored("K2")});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out, escaped);
#ifndef _WIN32  // a pseudo-terminal: Linux's
    const Outcome shown = CliOnTerminal({"list", "--game", game.Folder()}, {});
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.out, escaped);
#endif
}

// Without an index there is nothing to list, copy or check, and saying nothing would pass for an
// empty cache (or a sound one): each command says why on standard error and fails.
TEST(CliList, AMissingOrUnreadableIndexIsAnError) {
    const struct {
        const char* what;
        std::function<std::string(const std::string& game)> make;  // gives the index's path
        std::string reason;
    } cases[] = {
        {"no index",
         [](const std::string& game) {
             test::MakeFolders(game + "/Cache");
             return game + "/Cache/cache.ini";
         },
         "No such file or directory"},
        {"no cache folder",
         [](const std::string& game) {
             test::MakeFolders(game);
             return game + "/cache/cache.ini";
         },
         "No such file or directory"},
        {"a folder as index",
         [](const std::string& game) {
             test::MakeFolders(game + "/Cache/cache.ini");
             return game + "/Cache/cache.ini";
         },
         "not a regular file"},
#ifndef _WIN32  // a named pipe in a folder: Linux's
        {"a named pipe as index",
         [](const std::string& game) {
             test::MakeFolders(game + "/Cache");
             EXPECT_EQ(::mkfifo((game + "/Cache/cache.ini").c_str(), 0600), 0);
             return game + "/Cache/cache.ini";
         },
         "not a regular file"},
#endif
    };
    for (const auto& c : cases) {
        test::TempFolder temp;
        const std::string game = temp / "game";
        const std::string index = Shown(c.make(game));
        const std::vector<std::string> commands[] = {
            {"list", "--game", game},
            {"list", "--json", "--game", game},
            {"install", "--damaged", "--game", game, "--all"},
            {"export", "--damaged", temp / "out", "--game", game, "DM-*"},
            {"check", "--game", game},
            {"check", "--json", "--game", game},
            {"info", "--game", game, "DM-*"},
            {"deps", "--json", "--game", game, "DM-Deck"}};
        for (const auto& command : commands) {
            SCOPED_TRACE(std::string(c.what) + ": " + command[0] + " " + command[1]);
            const Outcome result = Cli(command);
            EXPECT_EQ(result.status, 2);
            EXPECT_EQ(result.err, "varnhold-cli: cannot read " + index + ": " + c.reason + "\n");
            EXPECT_EQ(result.out, "");
        }
    }
}

// ---------------------------------------------------------------------------------------------
// where, and the lookup shared by the other commands

TEST(CliWhere, ReportsTheLookupWithItsExitStatus) {
    const struct {
        const char* what;
        std::optional<std::string> valueLine;  // nullopt: no prefix at all
        int status;
        bool found;
        std::string err;
    } cases[] = {
        {"found", R"("Folder"="C:\\Games\\UT")", 0, true, ""},
        {"folder missing", R"("Folder"="C:\\Games\\Elsewhere")", 1, false,
         "varnhold-cli: no game folder found\n"},
        {"no prefix", std::nullopt, 1, false, "varnhold-cli: no game folder found\n"},
        {"wrong type", R"("Folder"=dword:00000001)", 2, false,
         "varnhold-cli: Invalid data type for 'Folder'\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder temp;
        test::MakeFolders(temp / "drive/Games/UT");
        std::string prefix = NoPrefix();
        test::ClearRecordedGames();
        if (c.valueLine) {
            prefix = temp / "prefix";
            test::MakeWinePrefix(prefix, temp / "drive", *c.valueLine);
        }

        const Outcome result = Cli({"where"}, prefix);

        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out,
                  c.found ? test::FoundOnDriveC(temp / "drive", "Games\\UT") + "\n" : "");
    }
}

TEST(CliWhere, OtherCommandsWithoutGameFolderAreUsageErrors) {
    test::TempFolder temp;
    const struct {
        std::string prefix;
        std::string err;
    } lookups[] = {{NoPrefix(),
                    "varnhold-cli: no game folder found: name it with --game FOLDER, the game's "
                    "folder that holds System\n"},
                   {temp / "bad", "varnhold-cli: Invalid data type for 'Folder'\n"}};
    const std::vector<std::string> commands[] = {{"list"},
                                                 {"install", "--damaged", "--all"},
                                                 {"export", "--damaged", temp / "out", "--all"}};
    for (const auto& lookup : lookups) {
        if (lookup.prefix != NoPrefix())
            test::MakeWinePrefix(lookup.prefix, temp.Path(), R"("Folder"=dword:00000001)");
        for (const auto& command : commands) {
            SCOPED_TRACE(command[0] + " with " + lookup.prefix);
            const Outcome result = Cli(command, lookup.prefix);
            EXPECT_EQ(result.status, 2);
            EXPECT_EQ(result.err, lookup.err);
            EXPECT_EQ(result.out, "");
        }
    }
    EXPECT_FALSE(fs::exists(temp / "out"));
}

#ifndef _WIN32  // the native Linux game, with its homes and logs
// Native installs, found with HOME set to a temporary home.
class CliNative : public ::testing::Test {
protected:
    Outcome Run(std::vector<std::string> args, std::string prefix = NoPrefix()) {
        Invocation call = Call(std::move(args));
        call.winePrefix = std::move(prefix);
        return CliWith(call, home_);
    }
    static std::string MakeGame(const std::string& folder) {
        test::MakeFolders(folder + "/System");
        return folder + "/";
    }
    std::string HomeCache() {
        return test::MakeGameFolder(utpg_, {{"H1", "DM-Home.unr", "home map"}}, false);
    }

    test::TempFolder temp_;
    std::string home_ = temp_ / "home";
    std::string utpg_ = home_ + "/.utpg";
    std::string loki_ = home_ + "/.loki/ut";
};

TEST_F(CliNative, WhereFindsTheGame) {
    const std::string unusual = temp_ / "My Games/UT 469";
    MakeGame(unusual);
    test::WriteNativeLog(utpg_, unusual);
    EXPECT_EQ(Run({"where"}).out, test::CanonicalFolder(unusual) + "\n");

    // The older port's home.
    fs::remove_all(utpg_);
    test::WriteNativeLog(loki_, unusual);
    EXPECT_EQ(Run({"where"}).out, test::CanonicalFolder(unusual) + "\n");

    // No log: the usual installer's place.
    fs::remove_all(home_ + "/.loki");
    const std::string installer = MakeGame(home_ + "/.local/share/OldUnreal/UnrealTournament");
    const Outcome found = Run({"where"});
    EXPECT_EQ(found.status, 0);
    EXPECT_EQ(found.out, installer + "\n");
    EXPECT_EQ(found.err, "");

    // A Wine prefix too: its registry comes first.
    test::MakeFolders(temp_ / "drive/Games/UT");
    test::MakeWinePrefix(temp_ / "prefix", temp_ / "drive", R"("Folder"="C:\\Games\\UT")");
    EXPECT_EQ(Run({"where"}, temp_ / "prefix").out,
              test::CanonicalFolder(temp_ / "drive/Games/UT") + "\n");
}

TEST_F(CliNative, WhereFindsNothing) {
    if (test::SystemWideInstallPresent())
        GTEST_SKIP() << "this machine has a native install in /usr/local/games/ut";
    HomeCache();  // a cache, but no game
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"where"}, std::vector<std::string>{"where", "--all"}}) {
        SCOPED_TRACE(args.size());
        const Outcome result = Run(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "varnhold-cli: no game folder found\n");
    }
}

// The other commands read the home's cache for a native game folder, found or given.
TEST_F(CliNative, ListAndInstallUseTheHomesCache) {
    const std::string cache = HomeCache();
    const std::string game = MakeGame(home_ + "/games/ut");
    test::MakeFolders(game + "Maps");
    const std::string want = "DM-Home.unr\tMaps/\t" + cache + "H1.uxx\n";
    EXPECT_EQ(Run({"list"}).out, want);
    EXPECT_EQ(Run({"list", "--game", game}).out, want);
    const test::FolderSnapshot homeCache(cache);
    const Outcome installed = Run({"install", "--damaged", "--all"});
    EXPECT_EQ(installed.status, 0) << installed.err;
    EXPECT_EQ(test::ReadFile(game + "Maps/DM-Home.unr"), "home map");
    test::ExpectUnchanged(homeCache, cache);
}

TEST_F(CliNative, WhereAllListsEveryInstallOnce) {
    const std::string cache = HomeCache();
    test::MakeGameFolder(temp_ / "drive/Games/UT", {{"W1", "DM-Wine.unr", "w"}});
    test::MakeWinePrefix(temp_ / "prefix", temp_ / "drive", R"("Folder"="C:\\Games\\UT")");
    const std::string unusual = MakeGame(temp_ / "My Games/UT 469");
    const std::string installer = MakeGame(home_ + "/.local/share/OldUnreal/UnrealTournament");
    const std::string byHand = MakeGame(home_ + "/games/ut");
    test::WriteNativeLog(utpg_, temp_ / "My Games/UT 469");
    test::WriteNativeLog(loki_, installer);  // the same install as the usual place
    test::MakeFolders(home_ + "/.local/games");
    // ~/.local/games/ut leads to the install the log named: listed once, as the log named it.
    fs::create_directory_symlink(temp_ / "My Games/UT 469", home_ + "/.local/games/ut");

    const std::string wineGame = test::CanonicalFolder(temp_ / "drive/Games/UT");
    // Each line ends with the game's name.
    const std::string ut = "\tUnreal Tournament\n";
    std::string want = wineGame + "\t" + wineGame + "Cache/" + ut + test::CanonicalFolder(unusual) +
                       "\t" + cache + ut + test::CanonicalFolder(installer) + "\t" + cache + ut +
                       byHand + "\t" + cache + ut;
    Outcome result = Run({"where", "--all"}, temp_ / "prefix");
    EXPECT_EQ(result.status, 0);
    // A system-wide install on this machine comes last.
    EXPECT_EQ(test::SystemWideInstallPresent() ? result.out.substr(0, want.size()) : result.out,
              want);
    EXPECT_EQ(result.err, "");

    // Without any index, the cache folder shows as "-".
    fs::remove(cache + "cache.ini");
    result = Run({"where", "--all"});
    EXPECT_EQ(result.out.substr(0, result.out.find('\n') + 1),
              test::CanonicalFolder(unusual) + "\t-" + ut);

    // A registry that cannot be read is reported, and the native installs still listed.
    test::MakeWinePrefix(temp_ / "bad", temp_.Path(), R"("Folder"=dword:00000001)");
    result = Run({"where", "--all"}, temp_ / "bad");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "varnhold-cli: Invalid data type for 'Folder'\n");
    EXPECT_EQ(result.out.substr(0, result.out.find('\n') + 1),
              test::CanonicalFolder(unusual) + "\t-" + ut);
}

// A registry value of the wrong type is a failed lookup, for where and where --all alike (the
// window shows it as an error as well): the reason, and status 2 even with a native install at
// hand. --all still lists the installs it found.
TEST_F(CliNative, AFailedRegistryLookupFailsWhereWithOrWithoutAll) {
    const std::string installer = MakeGame(home_ + "/.local/share/OldUnreal/UnrealTournament");
    test::MakeWinePrefix(temp_ / "bad", temp_.Path(), R"("Folder"=dword:00000001)");
    const struct {
        std::vector<std::string> args;
        std::string out;  // its start: a system-wide install may follow
    } cases[] = {{{"where"}, ""}, {{"where", "--all"}, installer + "\t-\tUnreal Tournament\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.size());
        const Outcome result = Run(c.args, temp_ / "bad");
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "varnhold-cli: Invalid data type for 'Folder'\n");
        EXPECT_EQ(result.out.substr(0, c.out.size()), c.out);
        if (c.out.empty()) {
            EXPECT_EQ(result.out, "");
        }
    }
}

// Folder names come from the disk and the game's log: where and where --all show control
// characters and direction overrides escaped into a pipe too; the tab between the columns of
// --all stays a tab.
TEST_F(CliNative, WhereEscapesFolderNamesIntoAPipe) {
    const std::string cache = HomeCache();
    MakeGame(temp_ / "UT\x1b[31m\t\u202E469");
    test::WriteNativeLog(utpg_, temp_ / "UT\x1b[31m\t\u202E469");
    const std::string shown = test::CanonicalFolder(temp_.Path()) + "UT\\x1b[31m\\t\\u202e469/";

    const Outcome found = Run({"where"});
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.out, shown + "\n");
    const Outcome all = Run({"where", "--all"});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out.substr(0, all.out.find('\n') + 1),
              shown + "\t" + cache + "\tUnreal Tournament\n");
}

// A relative HOME (HOME=home) still gives whole paths, so the folders printed name the same
// places wherever a script goes next.
TEST_F(CliNative, ARelativeHomeGivesWholePaths) {
    const std::string cache = HomeCache();
    MakeGame(home_ + "/.local/share/OldUnreal/UnrealTournament");
    const std::string whole = test::CanonicalFolder(temp_.Path()) + "home/";
    const std::string game = whole + ".local/share/OldUnreal/UnrealTournament/";
    const std::string wholeCache = whole + ".utpg/Cache/";
    ASSERT_EQ(cache, home_ + "/.utpg/Cache/");
    const struct {
        std::vector<std::string> args;
        std::string out;  // its start: a system-wide install may follow
    } cases[] = {
        {{"where"}, game + "\n"},
        {{"where", "--all"}, game + "\t" + wholeCache + "\tUnreal Tournament\n"},
        {{"list"}, "DM-Home.unr\tMaps/\t" + wholeCache + "H1.uxx\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        Invocation call = Call(c.args);
        call.home = "home";
        call.folder = temp_.Path();
        const Outcome result = test::RunProgram(kCli, call);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out.substr(0, c.out.size()), c.out);
    }
}
#endif

// ---------------------------------------------------------------------------------------------
// install and export

const std::vector<test::CachedFile> kThreeFiles = {
    {"K1", "DM-Deck.unr", "new map"}, {"K2", "Skins.utx", "new skins"}, {"K3", "readme.txt", "r"}};

// Install into the game's folders and export into a target that already has them: each mode,
// with DM-Deck.unr already there.
TEST(CliTransfer, OverwriteModes) {
    const struct {
        const char* command;
        std::vector<std::string> mode;
        std::string input;  // a piped "y" must not count as an answer
        bool replaced;
    } cases[] = {
        {"install", {"--overwrite", "never"}, "", false},
        {"install", {"--overwrite", "always"}, "", true},
        {"install", {"--overwrite", "ask"}, "y\n", false},
        {"install", {}, "y\n", false},
        {"export", {"--overwrite", "never"}, "", false},
        {"export", {"--overwrite", "always"}, "", true},
        {"export", {"--overwrite", "ask"}, "y\n", false},
        {"export", {}, "y\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + (c.mode.empty() ? "(default)" : c.mode[1]));
        Game game(kThreeFiles);
        const bool install = std::string(c.command) == "install";
        const std::string base = install ? game.Folder() + "/" : game.Temp("out/");
        test::WriteFile(base + "Maps/DM-Deck.unr", "old map");
        const test::FolderSnapshot cacheBefore(game.Cache());

        std::vector<std::string> args = {c.command};
        if (!install)
            args.push_back(game.Temp("out"));
        args.insert(args.end(), {"--damaged", "--game", game.Folder(), "--all"});
        args.insert(args.end(), c.mode.begin(), c.mode.end());
        Invocation call = Call(args);
        call.input = c.input;
        const Outcome result = CliWith(call);

        const std::string textures = install ? "Textures/" : "textures/";
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out,
                  Lines({c.replaced ? "copied DM-Deck.unr -> " + Shown(base + "Maps/DM-Deck.unr")
                                    : "kept DM-Deck.unr",
                         "copied Skins.utx -> " + Shown(base + textures + "Skins.utx"),
                         "skipped readme.txt: no content folder takes it"}));
        EXPECT_EQ(test::ReadFile(base + "Maps/DM-Deck.unr"), c.replaced ? "new map" : "old map");
        EXPECT_EQ(test::ReadFile(base + textures + "Skins.utx"), "new skins");
        test::ExpectUnchanged(cacheBefore, game.Cache());
    }
}

TEST(CliTransfer, InstallCreatesNoFoldersExportCreatesTargetAndFolders) {
    Game game(kThreeFiles, /*withContentFolders=*/false);
    const test::FolderSnapshot cacheBefore(game.Cache());

    const Outcome installed = Cli({"install", "--damaged", "--game", game.Folder(), "--all"});
    EXPECT_EQ(installed.status, 1);
    EXPECT_EQ(installed.out, Lines({"failed DM-Deck.unr: the folder maps does not exist",
                                    "failed Skins.utx: the folder textures does not exist",
                                    "skipped readme.txt: no content folder takes it"}));
    EXPECT_EQ(test::ListFolder(game.Folder()), "Cache");

    const std::string target = game.Temp("out");  // missing: export makes it
    const Outcome exported = Cli({"export", "--damaged", target, "--game", game.Folder(), "--all"});
    EXPECT_EQ(exported.status, 0);
    EXPECT_EQ(exported.err, "");
    EXPECT_EQ(exported.out, Lines({"copied DM-Deck.unr -> " + Shown(target + "/maps/DM-Deck.unr"),
                                   "copied Skins.utx -> " + Shown(target + "/textures/Skins.utx"),
                                   "skipped readme.txt: no content folder takes it"}));
    EXPECT_EQ(test::ListFolder(target), "maps textures");
    EXPECT_EQ(test::ReadFile(target + "/maps/DM-Deck.unr"), "new map");
    test::ExpectUnchanged(cacheBefore, game.Cache());
}

#ifndef _WIN32  // a file-size limit, permission bits, the umask and symbolic links: Linux's
// Under a file-size limit (ulimit -f) a file too large fails with its reason instead of the
// limit's signal ending the program; nothing is left of it, and the next file is copied.
TEST(CliTransfer, AFileSizeLimitFailsTheLargeFileAndTheNextIsStillCopied) {
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "replacing" : "new file");
        Game game({{"K1", "Big.unr", std::string(1 << 20, 'b')}, {"K2", "Small.unr", "small"}});
        const std::string maps = game.Folder() + "/Maps/";
        if (existing)
            test::WriteFile(maps + "Big.unr", "old big");
        const test::FolderSnapshot cacheBefore(game.Cache());

        Invocation call = Call(
            {"install", "--damaged", "--game", game.Folder(), "--all", "--overwrite", "always"});
        call.fileSizeLimit = 64 * 1024;
        const Outcome result = CliWith(call);

        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(result.out, Lines({"failed Big.unr: the file is too large for the destination",
                                     "copied Small.unr -> " + maps + "Small.unr"}));
        EXPECT_EQ(test::ListFolder(maps), existing ? "Big.unr Small.unr" : "Small.unr");
        if (existing) {
            EXPECT_EQ(test::ReadFile(maps + "Big.unr"), "old big");
        }
        test::ExpectUnchanged(cacheBefore, game.Cache());
    }
}

// A private stored file stays private: a copy takes the stored file's permissions less the
// umask, as cp does, also when it replaces a file readable by all.
TEST(CliTransfer, ACopyTakesTheStoredFilesPermissions) {
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "replacing" : "new file");
        Game game({{"K1", "Private.unr", "mine"}, {"K2", "Shared.unr", "ours"}});
        ASSERT_EQ(::chmod(game.Stored("K1").c_str(), 0600), 0);
        ASSERT_EQ(::chmod(game.Stored("K2").c_str(), 0644), 0);
        const std::string maps = game.Folder() + "/Maps/";
        if (existing) {
            test::WriteFile(maps + "Private.unr", "old");
            ASSERT_EQ(::chmod((maps + "Private.unr").c_str(), 0644), 0);
        }

        const Outcome result = Cli(
            {"install", "--damaged", "--game", game.Folder(), "--all", "--overwrite", "always"});

        EXPECT_EQ(result.status, 0) << result.err;
        struct stat copy {};
        ASSERT_EQ(::stat((maps + "Private.unr").c_str(), &copy), 0);
        EXPECT_EQ(copy.st_mode & 0777, 0600u);
        ASSERT_EQ(::stat((maps + "Shared.unr").c_str(), &copy), 0);
        EXPECT_EQ(copy.st_mode & 0777, 0644u & ~static_cast<unsigned>(CurrentUmask()));
    }
}

// A symbolic link to a folder where the file goes is replaced as a link under "always" and
// kept under "never"; the folder it points to gains nothing.
TEST(CliTransfer, ALinkToAFolderInTheWayIsReplacedAsALink) {
    for (const std::string mode : {"always", "never"}) {
        SCOPED_TRACE(mode);
        Game game(kThreeFiles);
        const std::string maps = game.Folder() + "/Maps/";
        test::WriteFile(game.Temp("elsewhere/Inside.unr"), "inside");
        fs::create_directory_symlink(game.Temp("elsewhere"), maps + "DM-Deck.unr");
        const test::FolderSnapshot elsewhereBefore(game.Temp("elsewhere"));

        const Outcome result = Cli(
            {"install", "--damaged", "--game", game.Folder(), "DM-Deck.unr", "--overwrite", mode});

        EXPECT_EQ(result.status, 0) << result.err;
        if (mode == "always") {
            EXPECT_EQ(result.out, Lines({"copied DM-Deck.unr -> " + maps + "DM-Deck.unr"}));
            EXPECT_FALSE(fs::is_symlink(maps + "DM-Deck.unr"));
            EXPECT_EQ(test::ReadFile(maps + "DM-Deck.unr"), "new map");
        } else {
            EXPECT_EQ(result.out, Lines({"kept DM-Deck.unr"}));
            EXPECT_TRUE(fs::is_symlink(maps + "DM-Deck.unr"));
        }
        test::ExpectUnchanged(elsewhereBefore, game.Temp("elsewhere"));
    }
}
#endif

// The cache gains nothing, whichever way a destination leads into it: an export TARGET inside
// it is refused before anything is made; a content folder that leads there fails each file.
TEST(CliTransfer, NothingIsWrittenIntoTheCacheFolder) {
    const struct {
        const char* what;
        std::function<std::vector<std::string>(const Game&)> prepare;  // gives the command
        int status;
        std::function<std::string(const Game&)> err;
        std::string out;
    } cases[] = {
        {"export into the cache folder",
         [](const Game& game) {
             return std::vector<std::string>{"export", "--damaged",
                                             Shown(game.Folder() + "/Cache")};
         },
         2,
         [](const Game& game) {
             return "varnhold-cli: " + Shown(game.Folder() + "/Cache") +
                    " is inside the game's cache folder\n";
         },
         ""},
        {"export into a new folder inside it",
         [](const Game& game) {
             return std::vector<std::string>{"export", "--damaged",
                                             Shown(game.Folder() + "/Cache/new")};
         },
         2,
         [](const Game& game) {
             return "varnhold-cli: " + Shown(game.Folder() + "/Cache/new") +
                    " is inside the game's cache folder\n";
         },
         ""},
#ifndef _WIN32  // symbolic links, which Wine does not make
        {"export into a link to it",
         [](const Game& game) {
             fs::create_directory_symlink(game.Cache(), game.Temp("link"));
             return std::vector<std::string>{"export", "--damaged", game.Temp("link")};
         },
         2,
         [](const Game& game) {
             return "varnhold-cli: " + game.Temp("link") + " is inside the game's cache folder\n";
         },
         ""},
        {"install into Maps linked to it",
         [](const Game& game) {
             fs::remove(game.Folder() + "/Maps");
             fs::create_directory_symlink(game.Cache(), game.Folder() + "/Maps");
             return std::vector<std::string>{"install", "--damaged"};
         },
         1, [](const Game&) { return std::string(); },
         Lines({"failed DM-Deck.unr: the destination is inside the cache folder"})},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Game game({{"K1", "DM-Deck.unr", "new map"}});
        std::vector<std::string> args = c.prepare(game);
        const test::FolderSnapshot cacheBefore(game.Cache());
        args.insert(args.end(), {"--game", game.Folder(), "--all", "--overwrite", "always"});

        const Outcome result = Cli(args);

        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err(game));
        EXPECT_EQ(result.out, c.out);
        test::ExpectUnchanged(cacheBefore, game.Cache());
    }
}

#ifndef _WIN32  // permission bits: Linux's
// A refusal says whose it is: the stored file's, which cannot be read, or the content
// folder's, which cannot be written into, named as it stands on disk.
TEST(CliTransfer, APermissionFailureSaysWhetherItIsTheStoredFileOrTheFolder) {
    {
        const test::ScopedFilePermissions permissions;
        if (!permissions.Unenforced().empty())
            GTEST_SKIP() << permissions.Unenforced();
    }
    Game game({{"K1", "DM-Deck.unr", "map"}, {"K2", "Skins.utx", "skins"}});
    ASSERT_EQ(::chmod(game.Stored("K1").c_str(), 0), 0);
    ASSERT_EQ(::chmod((game.Folder() + "/Textures").c_str(), 0555), 0);
    Invocation call = Call({"install", "--damaged", "--game", game.Folder(), "--all"});
    call.obeyFilePermissions = true;

    const Outcome result = CliWith(call);

    if (result.status == 125)
        GTEST_SKIP() << "varnhold-cli cannot be held to file permissions here";
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out,
              Lines({"failed DM-Deck.unr: cannot read the stored file: permission denied",
                     "failed Skins.utx: cannot write into Textures: permission denied"}));
    EXPECT_EQ(test::ListFolder(game.Folder() + "/Textures"), "");
}
#endif

TEST(CliTransfer, UnsafeNamesFailAndNothingLandsOutsideTheFolders) {
    for (const char* command : {"install", "export"}) {
        SCOPED_TRACE(command);
        Game game({{"K1", "../evil.unr", "evil"},
                   {"K2", "a/b.unr", "evil"},
                   {"K3", "DM-Fine.unr", "fine"}});
        const test::FolderSnapshot cacheBefore(game.Cache());
        const bool install = std::string(command) == "install";
        const std::string base = install ? game.Folder() + "/" : game.Temp("out/");

        std::vector<std::string> args = {command};
        if (!install)
            args.push_back(game.Temp("out"));
        args.insert(args.end(),
                    {"--damaged", "--game", game.Folder(), "--overwrite", "always", "--all"});
        const Outcome result = Cli(args);

        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out,
                  Lines({"failed ../evil.unr: not a plain file name",
                         "failed a/b.unr: not a plain file name",
                         "copied DM-Fine.unr -> " +
                             Shown(base + (install ? "Maps" : "maps") + "/DM-Fine.unr")}));
        EXPECT_EQ(test::ListFolder(base + (install ? "Maps" : "maps")), "DM-Fine.unr");
        EXPECT_FALSE(fs::exists(base + "evil.unr"));
        EXPECT_EQ(test::ListFolder(game.Temp("")), install ? "game" : "game out");
        test::ExpectUnchanged(cacheBefore, game.Cache());
    }
}

TEST(CliTransfer, NamesMatchWithoutCaseAndWithWildcards) {
    const std::vector<test::CachedFile> files = {
        {"K1", "DM-Deck.unr", "1"},  {"K2", "dm-Morpheus.unr", "2"}, {"K3", "CTF-Face.unr", "3"},
        {"K4", "Café-Map.unr", "4"}, {"K5", "Skins.utx", "5"},       {"K6", "DM-[x].unr", "6"},
        {"K7", "DM-x.unr", "7"}};
    const struct {
        std::vector<std::string> patterns;
        std::vector<std::string> copied;  // in index order
    } cases[] = {
        {{"DM-*.unr"}, {"DM-Deck.unr", "dm-Morpheus.unr", "DM-[x].unr", "DM-x.unr"}},
        {{"dm-deck.UNR"}, {"DM-Deck.unr"}},
        {{"*.UTX"}, {"Skins.utx"}},
        {{"caf?-map.unr"}, {"Café-Map.unr"}},  // "?" is one letter, even one of two bytes
        {{"CAFÉ-*"}, {"Café-Map.unr"}},        // non-ASCII letters fold too
        {{"[cs]*"}, {"CTF-Face.unr", "Café-Map.unr", "Skins.utx"}},
        {{"[!d]*.unr"}, {"CTF-Face.unr", "Café-Map.unr"}},
        // A cached file's own name means that file, before any wildcard meaning.
        {{"DM-[x].unr"}, {"DM-[x].unr"}},
        {{"dm-[X].UNR"}, {"DM-[x].unr"}},
        {{"DM-[xy].unr"}, {"DM-x.unr"}},  // no such name: a set
        {{"DM-\\[x\\].unr"}, {"DM-[x].unr"}},
        {{"DM-[[]x].unr"}, {"DM-[x].unr"}},
        {{"[d]M-*.un[r]"}, {"DM-Deck.unr", "dm-Morpheus.unr", "DM-[x].unr", "DM-x.unr"}},
        {{"[c]*"}, {"CTF-Face.unr", "Café-Map.unr"}},
        {{"*deck*", "DM-D*"}, {"DM-Deck.unr"}},  // matched twice, copied once
        {{"Skins.utx", "DM-Deck.unr"}, {"DM-Deck.unr", "Skins.utx"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.patterns[0]);
        Game game(files);
        const std::string target = game.Temp("out");
        std::vector<std::string> args = {"export", "--damaged", target, "--game", game.Folder()};
        args.insert(args.end(), c.patterns.begin(), c.patterns.end());

        const Outcome result = Cli(args);

        EXPECT_EQ(result.status, 0) << result.err;
        std::vector<std::string> expected;
        for (const std::string& name : c.copied) {
            expected.push_back(
                "copied " + name + " -> " +
                Shown(target + "/" + (name.ends_with(".utx") ? "textures/" : "maps/") + name));
        }
        EXPECT_EQ(result.out, Lines(expected));
    }
}

TEST(CliTransfer, NameMatchingNothingIsReportedAndFails) {
    Game game(kThreeFiles);
    const std::string target = game.Temp("out");

    const Outcome result =
        Cli({"export", "--damaged", target, "--game", game.Folder(), "nothing*", "DM-Deck.unr"});

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "varnhold-cli: no cached file matches nothing*\n");
    EXPECT_EQ(result.out, Lines({"copied DM-Deck.unr -> " + Shown(target + "/maps/DM-Deck.unr")}));
}

#ifndef _WIN32  // a pseudo-terminal: Linux's
// On a terminal, "ask" asks for each existing file and follows the answer.
TEST(CliTransfer, AskOnTerminalFollowsEachAnswer) {
    Game game(kThreeFiles);
    const std::string base = game.Folder() + "/";
    test::WriteFile(base + "Maps/DM-Deck.unr", "old map");
    test::WriteFile(base + "Textures/Skins.utx", "old skins");
    const test::FolderSnapshot cacheBefore(game.Cache());

    const Outcome result =
        CliOnTerminal({"install", "--damaged", "--game", game.Folder(), "DM-Deck.unr", "Skins.utx"},
                      {"y\n", "n\n"});

    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_NE(result.out.find("File DM-Deck.unr already exists, replace it? The file in " + base +
                              "Maps/ is another version." + kAnswers + "y\ncopied DM-Deck.unr -> " +
                              base + "Maps/DM-Deck.unr\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("File Skins.utx already exists, replace it? The file in " + base +
                              "Textures/ is another version." + kAnswers + "n\nkept Skins.utx\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(test::ReadFile(base + "Maps/DM-Deck.unr"), "new map");
    EXPECT_EQ(test::ReadFile(base + "Textures/Skins.utx"), "old skins");
    test::ExpectUnchanged(cacheBefore, game.Cache());
}

// The question goes to the terminal itself, even when standard error is a file.
TEST(CliTransfer, AsksOnTheTerminalWhenStandardErrorIsAFile) {
    Game game(kThreeFiles);
    const std::string base = game.Folder() + "/";
    test::WriteFile(base + "Maps/DM-Deck.unr", "old map");
    const std::string errors = game.Temp("errors.txt");

    const Outcome result = CliOnTerminal(
        {"install", "--damaged", "--game", game.Folder(), "DM-Deck.unr"}, {"y\n"}, errors);

    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_NE(result.out.find("File DM-Deck.unr already exists, replace it? The file in " + base +
                              "Maps/ is another version." + kAnswers + "y\ncopied DM-Deck.unr -> " +
                              base + "Maps/DM-Deck.unr\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(test::ReadFile(errors), "");
    EXPECT_EQ(test::ReadFile(base + "Maps/DM-Deck.unr"), "new map");
}
#endif

// Names from the index can neither forge nor hide a line: every report line, the question and
// the messages show control characters, bytes that are not UTF-8 and direction overrides as
// escapes.
TEST(CliTransfer, NamesInReportLinesAreEscaped) {
    const struct {
        std::string name;
        std::string shown;
        bool plain;  // copied; otherwise refused as not a plain file name
    } cases[] = {
        // The index ends a line at CR or LF, so no name holds one; other controls it keeps.
        {"\x1b[1A\x1b[2KDM-Fake.unr", "\\x1b[1A\\x1b[2KDM-Fake.unr", false},
        {"Bell\a.unr", "Bell\\x07.unr", false},
        {"Del\x7f.unr", "Del\\x7f.unr", true},
        {"C1\u009b2J.unr", "C1\\u009b2J.unr", true},
        {"Gift\u202Ernu.exe.unr", "Gift\\u202ernu.exe.unr", true},
        {"Iso\u2066late\u2069.unr", "Iso\\u2066late\\u2069.unr", true},
        {"Two\u2028Lines\u2029.unr", "Two\\u2028Lines\\u2029.unr", true},
        {"Caf\u00e9-\u5730\u56f3.unr", "Caf\u00e9-\u5730\u56f3.unr", true},  // letters stay
    };
    std::vector<test::CachedFile> files;
    for (size_t i = 0; i < std::size(cases); ++i)
        files.push_back({"K" + std::to_string(i), cases[i].name, "x"});
    Game game(files);

    const Outcome result = Cli({"install", "--damaged", "--game", game.Folder(), "--all"});

    std::vector<std::string> expected;
    for (const auto& c : cases) {
        expected.push_back(c.plain ? "copied " + c.shown + " -> " +
                                         Shown(game.Folder() + "/Maps/") + c.shown
                                   : "failed " + c.shown + ": not a plain file name");
    }
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, Lines(expected));

    const Outcome unmatched =
        Cli({"install", "--damaged", "--game", game.Folder(), "\x1b]0;title\a*"});
    EXPECT_EQ(unmatched.err, "varnhold-cli: no cached file matches \\x1b]0;title\\x07*\n");
}

#ifndef _WIN32  // a pseudo-terminal: Linux's
TEST(CliTransfer, TheQuestionShowsTheNameEscaped) {
    Game game({{"K1", "Gift\u202Ernu.unr", "new"}});
    test::WriteFile(game.Folder() + "/Maps/Gift\u202Ernu.unr", "old");

    const Outcome result =
        CliOnTerminal({"install", "--damaged", "--game", game.Folder(), "--all"}, {"n\n"});

    EXPECT_NE(result.out.find("File Gift\\u202ernu.unr already exists, replace it? The file in " +
                              game.Folder() + "/Maps/ is another version." + kAnswers +
                              "n\nkept Gift\\u202ernu.unr\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find("\u202E"), std::string::npos);
}
#endif

// A file installed under another letter case is found in every script, so no second file
// appears beside it.
TEST(CliTransfer, InstallFindsTheInstalledFileInAnyCaseOfAnyScript) {
    const struct {
        std::string cached;
        std::string installed;
        std::string pattern;
    } cases[] = {
        {"\u01CDrena.unr", "\u01CErena.unr", "\u01CERENA.UNR"},          // Ǎrena / ǎrena
        {"\uFF24\uFF2D-X.unr", "\uFF44\uFF4D-x.unr", "\uFF44\uFF4D-*"},  // fullwidth
        {"\u0531\u0580.unr", "\u0561\u0580.unr", "\u0561?.unr"},         // Armenian
#ifndef _WIN32  // full case folding: on Windows (lower case) these are two names
        {"\u0394\u03A3.unr", "\u03B4\u03C2.unr", "\u03B4\u03C3.unr"},  // Greek, final sigma
        {"Stra\u00DFe.unr", "STRASSE.unr", "strasse.unr"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cached);
        Game game({{"K1", c.cached, "new"}});
        const std::string maps = game.Folder() + "/Maps/";
        test::WriteFile(maps + c.installed, "old");

        const Outcome result = Cli(
            {"install", "--damaged", "--game", game.Folder(), "--overwrite", "always", c.pattern});

        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, Lines({"copied " + c.cached + " -> " + Shown(maps) + c.installed}));
        EXPECT_EQ(test::ListFolder(maps), c.installed);
        EXPECT_EQ(test::ReadFile(maps + c.installed), "new");
    }
}

// ---------------------------------------------------------------------------------------------
// usage, help and output

TEST(CliUsage, BadArgumentsExitWithTwoAndChangeNothing) {
    Game game(kThreeFiles);
    test::WriteFile(game.Temp("a-file"), "keep");
    const test::FolderSnapshot before(game.Temp(""));
    const std::string g = game.Folder();
    const std::vector<std::string> cases[] = {
        {},
        {"unknown"},
        {"list", "--frobnicate"},
        {"list", "--game", game.Temp("missing")},
        {"list", "--game", game.Temp("a-file")},
        {"install", "--damaged", "--game", g},
        {"install", "--damaged", "--game", g, "--all", "DM-*"},
        {"install", "--damaged", "--game", g, "--overwrite", "sometimes", "--all"},
        {"export", "--damaged", "--game", g, "--all"},
        {"export", "--damaged", "", "--game", g, "--all"},
        {"export", "--damaged", game.Temp("a-file"), "--game", g, "--all"},
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const auto& arg : args)
            shown += arg + " ";
        SCOPED_TRACE(shown);
        const Outcome result = Cli(args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.starts_with("varnhold-cli: ")) << result.err;
    }
    test::ExpectUnchanged(before, game.Temp(""));
}

// A usage error quotes the argument it is about: its message is a line of text like any other,
// escaped, so an argument can neither forge a line nor set the terminal's title.
TEST(CliUsage, UsageErrorsShowTheArgumentsEscaped) {
    Game game(kThreeFiles);
    const std::string g = game.Folder();
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"list", "--game", "/nope\x1b[31mRED\nforged line"},
         "--game takes the game's folder: /nope\\x1b[31mRED\\nforged line does not exist"},
        {{"install", "--damaged", "--bad\x1b]0;title\a"},
         "The following argument was not expected: --bad\\x1b]0;title\\x07"},
        {{"list", "--game", g, "--at-risk", "x\ry\u202E"},
         "--at-risk takes a number of days from 0 to 36500, not x\\ry\\u202e"},
        {{"install", "--damaged", "--game", g, "--overwrite", "x\u2028\u009b2Jy", "--all"},
         "--overwrite takes ask, always or never, not x\\u2028\\u009b2Jy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const Outcome result = Cli(c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "varnhold-cli: " + c.message + "\nRun 'varnhold-cli " + c.args[0] +
                                  " --help' for more information.\n");
    }
}

TEST(CliUsage, HelpForEveryCommand) {
    const std::vector<std::string> cases[] = {{"--help"},
                                              {"where", "--help"},
                                              {"list", "--help"},
                                              {"install", "--help"},
                                              {"export", "--help"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0]);
        const Outcome result = Cli(args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        const std::string usage =
            "Usage: varnhold-cli" + (args.size() > 1 ? " " + args[0] : std::string());
        EXPECT_NE(result.out.find(usage), std::string::npos) << result.out;
    }
}

// Both programs print the one version the build carries, without a display and whatever else
// stands on the command line.
TEST(CliUsage, VersionOfBothPrograms) {
    struct Case {
        std::string program;
        std::vector<std::string> args;
        std::string expected;
    };
    const Case cases[] = {
        {kCli, {"--version"}, "varnhold-cli " VARNHOLD_VERSION "\n"},
        {VARNHOLD_APP, {"--version"}, "varnhold " VARNHOLD_VERSION "\n"},
        {VARNHOLD_APP, {"-platform", "xcb", "--version"}, "varnhold " VARNHOLD_VERSION "\n"},
    };
    // The name and version on the first line, for scripts; the licence below it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " " + c.args.back());
        const Outcome result = CliWith(Call(c.args), "", c.program);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out.substr(0, c.expected.size()), c.expected);
        EXPECT_NE(result.out.find("\nLicense GPLv3+: GNU GPL version 3 or later "
                                  "<https://gnu.org/licenses/gpl.html>.\n"),
                  std::string::npos)
            << result.out;
        EXPECT_EQ(result.err, "");
    }
}

#ifndef _WIN32  // /dev/full: Linux's
TEST(CliUsage, OutputThatCannotBeWrittenIsAFailure) {
    Game game(kThreeFiles);
    const Outcome result = CliWith([&] {
        Invocation call = Call({"list", "--game", game.Folder()});
        call.outputFile = "/dev/full";
        return call;
    }());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "varnhold-cli: cannot write the output\n");
}
#endif

}  // namespace
}  // namespace varnhold
