// varnhold-cli telling a player what is wrong and what would be right: damaged files skipped
// unless asked for, errors that name the way out, and --json of one shape whatever matched.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/cached_pictures.h"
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

// Runs the built varnhold-cli as a child process. The third argument is a folder that does not
// exist; other tests pass the child's Wine prefix and HOME there. So a command here finds a game
// only through --game, and the "list" case without --game in CliErrors expects "no game folder
// found".
test::CliOutcome Cli(const std::vector<std::string>& args) {
    return test::RunProgram(VARNHOLD_CLI, args, "/nonexistent/varnhold-test-prefix");
}

// Expected output is written with "/" and passed through this, so the same literals match the
// program's paths with either system's separator.
std::string Shown(const std::string& path) {
    return test::SystemPath(path);
}

// Writes a test package named fileName that imports each name in needs, stored under the key made
// from its own GUID. Check and install take it as sound until a test changes its key or cuts its
// bytes.
test::CachedFile Package(const std::string& fileName, std::vector<std::string> needs = {}) {
    const test::TestPackage package = test::PackageNeeding(fileName, std::move(needs));
    return {test::KeyOf(package.guid), fileName, test::WritePackage(package).bytes};
}

// A package whose imports, which come last, are cut short by two bytes.
test::CachedFile ImportsCutShort(const std::string& fileName) {
    // Importing "Core" gives the package an import table, the part that comes last, so removing
    // two bytes lands inside it.
    test::CachedFile cut = Package(fileName, {"Core"});
    // Needs the written package to be at least two bytes long.
    cut.bytes.resize(cut.bytes.size() - 2);
    return cut;
}

// check's words for such a package.
std::string CutShortWords(const std::string& fileName) {
    // Rebuilds the cut package only to measure it, so the expected message follows the writer's
    // layout. A package left with N bytes is reported as "cut short after N of at least N+2
    // bytes", which holds only while Package writes the same bytes for the same name each time.
    const size_t size = ImportsCutShort(fileName).bytes.size();
    return "cut short after " + std::to_string(size) + " of at least " + std::to_string(size + 2) +
           " bytes, in the import table";
}

// A map that needs a texture package, both sound; a map cut short; a package stored under a key
// that is not its GUID; a texture package cut short that a second map needs; a map whose name
// is near the first's.
class DamagedGame {
public:
    // Files are passed in this order: Deck16, DeckTex, Coret, Wrong, Needy, CutTex, Deck17.
    // ListJsonGivesEachStoredFilesDamage compares list's entries by index against a table that
    // assumes list reports them in this order, so reordering here means reordering that table.
    DamagedGame() {
        const test::CachedFile coret = ImportsCutShort("CTF-Coret.unr");
        test::CachedFile wrong = Package("Wrong.u");
        // The key is not the package's GUID, so the program reports "its GUID ... is not its key"
        // even though the bytes themselves read.
        wrong.key = "0123456789ABCDEF0123456789ABCDEF";
        // DM-Needy imports CutTex, so install --with-deps reaches a damaged package that was not
        // named on the command line.
        const test::CachedFile cutTex = ImportsCutShort("CutTex.utx");
        // DM-Deck17 is one letter from DM-Deck16, so the mistyped DM-Dekc16 in CliErrors gets two
        // suggestions and "DM-*" in CliDeps matches three maps.
        test::MakeGameFolder(
            Folder(), {Package("DM-Deck16.unr", {"DeckTex"}), Package("DeckTex.utx"), coret, wrong,
                       Package("DM-Needy.unr", {"CutTex"}), cutTex, Package("DM-Deck17.unr")});
    }
    // Each DamagedGame has its own temp_, and the tests build one per case, so no case sees
    // another case's copies.
    std::string Folder() const { return temp_ / "game"; }
    // Paths beside the game folder, for export targets and for folders that must not exist.
    std::string Temp(const std::string& relative) const { return temp_ / relative; }

private:
    test::TempFolder temp_;
};

// Each case runs on a fresh DamagedGame and expects status 1 exactly when a file was skipped.
// Wrong.u's reason already begins with "damaged: ", so its line is built without a second prefix.
TEST(CliDamaged, InstallAndExportSkipADamagedFileUnlessAskedFor) {
    const std::string cutShort = CutShortWords("CTF-Coret.unr");
    const std::string wrongGuid =
        "damaged: its GUID " + test::KeyOf(test::GuidFor("Wrong.u")) + " is not its key";
    const struct {
        const char* what;
        std::vector<std::string> args;  // after the command's own first arguments
        std::vector<std::string> lines;
        int status;
    } cases[] = {
        {"install",
         {"install", "DM-Deck16.unr", "CTF-Coret.unr", "Wrong.u"},
         {"copied DM-Deck16.unr -> MAPS/DM-Deck16.unr",
          "skipped CTF-Coret.unr: damaged: " + cutShort, "skipped Wrong.u: " + wrongGuid},
         1},
        {"install --damaged",
         {"install", "--damaged", "CTF-Coret.unr"},
         {"copied CTF-Coret.unr -> MAPS/CTF-Coret.unr"},
         0},
        // A needed package that is damaged is told and skipped as a chosen one is.
        {"install --with-deps",
         {"install", "--with-deps", "DM-Needy.unr"},
         {"copied DM-Needy.unr -> MAPS/DM-Needy.unr",
          "skipped CutTex.utx: damaged: " + CutShortWords("CutTex.utx")},
         1},
        {"export",
         {"export", "OUT", "CTF-Coret.unr"},
         {"skipped CTF-Coret.unr: damaged: " + cutShort},
         1},
        {"export --as uz2",
         {"export", "OUT", "--as", "uz2", "CTF-Coret.unr", "DM-Deck16.unr"},
         {"packed DM-Deck16.unr -> OUT/DM-Deck16.unr.uz2",
          "skipped CTF-Coret.unr: damaged: " + cutShort},
         1},
        {"export --as zip",
         {"export", "OUT.zip", "--as", "zip", "CTF-Coret.unr", "DM-Deck16.unr"},
         {"skipped CTF-Coret.unr: damaged: " + cutShort,
          "packed DM-Deck16.unr -> maps/DM-Deck16.unr", "wrote OUT.zip"},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DamagedGame game;
        // The folder is not created here: export must make it, or for zip write OUT.zip beside it.
        const std::string out = game.Temp("out");
        // The paths the program shows, with this system's separators.
        const auto placed = [&](std::string text) {
            // The pairs run in order, and each replaces only its first occurrence. "OUT/" is tried
            // before bare "OUT", so "OUT/DM-Deck16.unr.uz2" gains the system separator, while
            // "OUT.zip", which has no "OUT/", becomes out + ".zip". MAPS/ becomes the game's Maps
            // folder as the program shows it.
            for (const auto& [from, to] :
                 {std::pair<std::string, std::string>{"MAPS/", Shown(game.Folder() + "/Maps/")},
                  {"OUT/", Shown(out + "/")},
                  {"OUT", out}}) {
                const size_t at = text.find(from);
                if (at != std::string::npos)
                    text.replace(at, from.size(), to);
            }
            return text;
        };
        std::vector<std::string> args;
        for (const std::string& arg : c.args)
            args.push_back(placed(arg));
        // --game goes after the names, so each command must accept options after its positional
        // arguments.
        args.insert(args.end(), {"--game", game.Folder()});
        std::vector<std::string> lines;
        for (const std::string& line : c.lines)
            lines.push_back(placed(line));

        const test::CliOutcome result = Cli(args);

        // On a wrong status, stderr is printed to show why.
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_EQ(result.out, Lines(lines));
        // Nothing of a skipped file reaches a folder.
        if (c.status != 0) {
            EXPECT_FALSE(fs::exists(fs::u8path(game.Folder() + "/Maps/CTF-Coret.unr")));
            EXPECT_FALSE(fs::exists(fs::u8path(out + "/maps/CTF-Coret.unr")));
            EXPECT_FALSE(fs::exists(fs::u8path(out + "/CTF-Coret.unr.uz2")));
        }
    }
}

// A damaged file is told as such, and nothing else of it is touched, whatever else stands in the
// way of its copy: a file it would replace, a folder of its name, or no content folder at all.
TEST(CliDamaged, ADamagedFileIsToldAsSuchWhateverElseStandsInItsWay) {
    const std::string skipped = "skipped CTF-Coret.unr: damaged: " + CutShortWords("CTF-Coret.unr");
    const std::string copied = "copied DM-Deck16.unr -> MAPS/DM-Deck16.unr";
    const struct {
        const char* what;
        std::function<void(const std::string& game)> prepare;
        std::vector<std::string> lines;
        const char* inTheWay;  // what stands at Maps/CTF-Coret.unr before and after
    } cases[] = {
        {"a file it would replace",
         [](const std::string& game) { test::WriteFile(game + "/Maps/CTF-Coret.unr", "old"); },
         {copied, skipped},
         "old"},
        {"a folder of its name",
         [](const std::string& game) { test::MakeFolders(game + "/Maps/CTF-Coret.unr/"); },
         {copied, skipped},
         "folder"},
        {"no content folder",
         [](const std::string& game) { fs::remove_all(fs::u8path(game + "/Maps")); },
         {"failed DM-Deck16.unr: the folder maps does not exist", skipped},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DamagedGame game;
        // prepare runs after the game is built, so it changes a complete game folder.
        c.prepare(game.Folder());
        const std::string inTheWay = game.Folder() + "/Maps/CTF-Coret.unr";
        std::vector<std::string> lines = c.lines;
        for (std::string& line : lines) {
            // 5 is the length of "MAPS/"; only the first occurrence in each line is rewritten.
            if (const size_t at = line.find("MAPS/"); at != std::string::npos)
                line.replace(at, 5, Shown(game.Folder() + "/Maps/"));
        }

        // With --overwrite always, only the damage check can keep what stands at
        // Maps/CTF-Coret.unr. DM-Deck16 comes first, so its line shows the run went on, including
        // "failed" when Maps is gone.
        const test::CliOutcome result = Cli({"install", "--overwrite", "always", "DM-Deck16.unr",
                                             "CTF-Coret.unr", "--game", game.Folder()});

        // The status is 1 in every case because CTF-Coret is skipped, whether or not DM-Deck16 was
        // copied.
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(result.out, Lines(lines));
        // "folder" means a directory must stand there, "" means nothing may exist, and any other
        // text is the file's expected content. A file holding the word "folder" could therefore
        // not be tested this way.
        const std::string stands = c.inTheWay;
        if (stands == "folder")
            EXPECT_TRUE(fs::is_directory(fs::u8path(inTheWay)));
        else if (stands.empty())
            EXPECT_FALSE(fs::exists(fs::u8path(inTheWay)));
        else
            EXPECT_EQ(test::ReadFile(inTheWay), stands);
    }
}

TEST(CliDamaged, ListJsonGivesEachStoredFilesDamage) {
    DamagedGame game;
    const test::CliOutcome result = Cli({"list", "--json", "--game", game.Folder()});
    EXPECT_EQ(result.status, 0) << result.err;
    const QJsonArray entries = ParseJson(result.out)["entries"].toArray();
    // Seven entries, one per cached file in DamagedGame including the damaged ones. ASSERT stops
    // the test before damaged[i] could be read past its end.
    ASSERT_EQ(entries.size(), 7) << result.out;
    // Aligned by index with DamagedGame's order. list gives only the reason, without the "damaged:
    // " that install's skipped lines put before it.
    const std::string damaged[] = {
        "",
        "",
        CutShortWords("CTF-Coret.unr"),
        "its GUID " + test::KeyOf(test::GuidFor("Wrong.u")) + " is not its key",
        "",
        CutShortWords("CutTex.utx"),
        ""};
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QJsonObject entry = entries[i].toObject();
        SCOPED_TRACE(Text(entry["name"]));
        // "installed" is present for damaged files as well.
        EXPECT_TRUE(entry.contains("installed"));
        // isNull is false for a key that is absent, because Qt returns undefined, so each sound
        // file must carry "damaged": null explicitly.
        if (damaged[i].empty())
            EXPECT_TRUE(entry["damaged"].isNull());
        else
            EXPECT_EQ(Text(entry["damaged"]), damaged[i]);
    }
}

// Each mistake is told with what would be right, and nothing is written.
TEST(CliErrors, EachMistakeSaysWhatWouldBeRight) {
    // All cases share one game; since none may write anything, the checks after the loop look at
    // the game once.
    DamagedGame game;
    const std::string g = game.Folder();
    // Unknown commands point to the general help, while usage errors within a known command point
    // to that command's help.
    const std::string help = "\nRun 'varnhold-cli --help' for more information.\n";
    const auto usage = [](const std::string& command, const std::string& message) {
        return "varnhold-cli: " + message + "\nRun 'varnhold-cli " + command +
               " --help' for more information.\n";
    };
    // Status 2 marks a misused command line, and 1 a well-formed one whose NAME matches no cached
    // file. "frobnicate" and Nothing-Like-It show that no suggestion is offered when no name is
    // near.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"lsit"}, 2, "varnhold-cli: unknown command lsit; did you mean list?" + help},
        {{"instal", "--all"},
         2,
         "varnhold-cli: unknown command instal; did you mean install?" + help},
        {{"exprot", "x", "--all"},
         2,
         "varnhold-cli: unknown command exprot; did you mean export?" + help},
        {{"frobnicate"}, 2, "varnhold-cli: unknown command frobnicate" + help},
        {{"install", "--game", g, "DM-Dekc16.unr"},
         1,
         "varnhold-cli: no cached file matches DM-Dekc16.unr; did you mean DM-Deck16.unr or "
         "DM-Deck17.unr?\n"},
        // A package's name is near too.
        {{"info", "--game", g, "DM-Neddy"},
         1,
         "varnhold-cli: no cached file matches DM-Neddy; did you mean DM-Needy.unr?\n"},
        {{"install", "--game", g, "Nothing-Like-It.unr"},
         1,
         "varnhold-cli: no cached file matches Nothing-Like-It.unr\n"},
        {{"list", "--game", Shown(g + "/System")},
         2,
         usage("list",
               "--game takes the game's folder, not its System folder: give " + Shown(g + "/"))},
        {{"check", "--game", Shown(g + "/Cache/")},
         2,
         usage("check",
               "--game takes the game's folder, not its Cache folder: give " + Shown(g + "/"))},
        {{"export", game.Temp("DM-Deck16*"), "--game", g, "--all"},
         2,
         usage("export",
               "TARGET comes first: the folder to export into, not " + game.Temp("DM-Deck16*"))},
        {{"export", game.Temp("DM-?.zip"), "--as", "zip", "--game", g, "--all"},
         2,
         usage("export", "TARGET comes first: the archive to write, not " + game.Temp("DM-?.zip"))},
        {{"install", "--game", g, "--overwrite", "maybe", "--all"},
         2,
         usage("install", "--overwrite takes ask, always or never, not maybe")},
        {{"export", game.Temp("out"), "--as", "rar", "--game", g, "--all"},
         2,
         usage("export", "--as takes zip, uz2, uz or redirect, not rar")},
        {{"list", "--game", g, "--at-risk", "soon"},
         2,
         usage("list", "--at-risk takes a number of days from 0 to 36500, not soon")},
        {{"list", "--game", game.Temp("nowhere")},
         2,
         usage("list",
               "--game takes the game's folder: " + game.Temp("nowhere") + " does not exist")},
        {{"list"},
         2,
         "varnhold-cli: no game folder found: name it with --game FOLDER, the game's folder that "
         "holds System\n"},
    };
    for (const auto& c : cases) {
        // Traced by the first and last argument, for example "list soon" for the --at-risk case.
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        const test::CliOutcome result = Cli(c.args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
        // Every error goes to stderr with stdout left empty, so a script reading stdout sees
        // nothing partial.
        EXPECT_EQ(result.out, "");
    }
    // The temp folder still holds only "game": no case created an export target, an archive or the
    // "nowhere" folder.
    EXPECT_EQ(test::ListFolder(game.Temp("")), "game");
    // Maps is empty, so even the install cases with --all or a near match wrote nothing.
    EXPECT_EQ(test::ListFolder(g + "/Maps"), "");
}

// deps --json has one shape, whatever the number of NAMEs and matches: each package under its
// own name, with the NAME that matched it.
TEST(CliDeps, JsonIsAListOfPackagesWhateverMatched) {
    DamagedGame game;
    // Results follow the cached files' index order, not the order of the NAMEs: "DeckTex" is given
    // first, yet DM-Deck16.unr comes first. "pattern" keeps each NAME as typed, such as
    // "dm-deck16" in lower case. Status 1 goes with a NAME matching nothing or a package that
    // cannot be read.
    const struct {
        std::vector<std::string> names;
        std::vector<std::string> packages;  // name:pattern, in index order
        int status;
    } cases[] = {
        {{"dm-deck16"}, {"DM-Deck16.unr:dm-deck16"}, 0},
        // CutTex cannot be read.
        {{"DM-*"}, {"DM-Deck16.unr:DM-*", "DM-Needy.unr:DM-*", "DM-Deck17.unr:DM-*"}, 1},
        {{"DeckTex", "DM-Deck16.unr"}, {"DM-Deck16.unr:DM-Deck16.unr", "DeckTex.utx:DeckTex"}, 0},
        {{"Nothing"}, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names[0]);
        std::vector<std::string> args = {"deps", "--json", "--game", game.Folder()};
        args.insert(args.end(), c.names.begin(), c.names.end());
        const test::CliOutcome result = Cli(args);
        EXPECT_EQ(result.status, c.status) << result.err;
        const QJsonObject root = ParseJson(result.out);
        // The root has exactly one key, "packages", whether zero, one or several packages matched.
        EXPECT_EQ(root.keys(), QStringList{"packages"});
        std::vector<std::string> packages;
        for (const QJsonValue& package : root["packages"].toArray()) {
            // "needs" is an array even for a package with no imports, such as DeckTex.
            EXPECT_TRUE(package["needs"].isArray());
            packages.push_back(Text(package["name"]) + ":" + Text(package["pattern"]));
        }
        EXPECT_EQ(packages, c.packages);
    }
    // The empty result is compared as exact text, so the formatting of the empty array is part of
    // the output.
    EXPECT_EQ(Cli({"deps", "--json", "--game", game.Folder(), "Nothing"}).out,
              "{\"packages\": []}\n");
}

// "game" is the game's name in every command's JSON, "gameFolder" its folder; list shows the
// content folders as the game folder spells them.
TEST(CliJson, GameIsTheNameAndGameFolderTheFolderInEveryCommand) {
    test::TempFolder temp;
    // The game lies under "drive", which the prefix below maps as drive C, so the program must
    // turn the Windows path it finds into this folder.
    const std::string folder = temp / "drive/Games/UT";
    test::MakeGameFolder(folder, {Package("DM-Deck16.unr"), Package("Skins.utx")});
    // In two steps: Wine takes a rename that changes only the letter case for no change at all.
    fs::rename(fs::u8path(folder + "/Textures"), fs::u8path(folder + "/moved"));
    // After the two renames the folder on disk is spelled "textures", and list is expected to
    // report that spelling rather than "Textures".
    fs::rename(fs::u8path(folder + "/moved"), fs::u8path(folder + "/textures"));
    // The prefix records the game folder as a path on drive C. No command below passes --game, so
    // each finds the game this way.
    test::MakeWinePrefix(temp / "prefix", temp / "drive", R"("Folder"="C:\\Games\\UT")");
    // The folder path as the program is expected to report it after mapping drive C.
    const std::string found = test::FoundOnDriveC(temp / "drive", "Games\\UT");
    const auto run = [&](std::vector<std::string> args) {
        return test::RunProgram(VARNHOLD_CLI, args, temp / "prefix");
    };

    // where's first install, list's root and check's root must all agree on both fields.
    const std::vector<QJsonObject> objects = {
        ParseJson(run({"where", "--all", "--json"}).out)["installs"].toArray()[0].toObject(),
        ParseJson(run({"list", "--json"}).out), ParseJson(run({"check", "--json"}).out)};
    for (const QJsonObject& object : objects) {
        EXPECT_EQ(Text(object["game"]), "Unreal Tournament");
        EXPECT_EQ(Text(object["gameFolder"]), found);
    }

    const test::CliOutcome list = run({"list"});
    EXPECT_EQ(list.status, 0) << list.err;
    // Each text line holds NAME, the content folder relative to the game in the game's own
    // spelling, and the stored cache path, separated by tabs.
    EXPECT_EQ(list.out, Lines({"DM-Deck16.unr\t" + Shown("Maps/\t") + Shown(found + "Cache/") +
                                   test::KeyOf(test::GuidFor("DM-Deck16.unr")) + ".uxx",
                               "Skins.utx\t" + Shown("textures/\t") + Shown(found + "Cache/") +
                                   test::KeyOf(test::GuidFor("Skins.utx")) + ".uxx"}));
    const QJsonArray entries = ParseJson(run({"list", "--json"}).out)["entries"].toArray();
    // JSON "folder" carries the same relative spelling.
    EXPECT_EQ(Text(entries[0]["folder"]), Shown("Maps/"));
    EXPECT_EQ(Text(entries[1]["folder"]), Shown("textures/"));
}

#ifndef _WIN32  // a pseudo-terminal to answer on: Linux's
// Four cached maps, each with a file that is no package where it would be installed.
class AnsweredGame {
public:
    AnsweredGame() {
        // Each destination holds the three bytes "old", which are not a package, so install asks
        // before replacing each map.
        std::vector<test::CachedFile> files;
        for (const std::string name : {"DM-A.unr", "DM-B.unr", "DM-C.unr", "DM-D.unr"}) {
            files.push_back(test::CachedMap(name, test::DeckMap()));
            test::WriteFile(Folder() + "/Maps/" + name, "old");
        }
        // The "old" files are written before MakeGameFolder builds the rest of the game, and the
        // expectations of "old" rely on it leaving them in place.
        test::MakeGameFolder(Folder(), files);
    }
    std::string Folder() const { return temp_ / "game"; }
    std::string Temp(const std::string& relative) const { return temp_ / relative; }
    // "new" for each map replaced, "old" for each kept.
    std::string Installed() const {
        std::string states;
        for (const char* name : {"DM-A.unr", "DM-B.unr", "DM-C.unr", "DM-D.unr"}) {
            const bool old = test::ReadFile(Folder() + "/Maps/" + name) == "old";
            states += states.empty() ? "" : " ";
            states += old ? "old" : "new";
        }
        return states;
    }

private:
    test::TempFolder temp_;
};

// Each answer to the replace question: y and n for one file, a and s for it and every later
// one, q to stop the run there, keeping what was done (exit status 1).
TEST(CliAnswers, EachAnswerOfTheReplaceQuestionIsFollowed) {
    // Answers are given one per question, in order, and whole words and capitals count like their
    // letters. In the last case there are three answers for four files: A and B are kept and C and
    // D copied, so the empty line and "x" each count as a no rather than being asked again.
    const struct {
        std::vector<std::string> answers;
        std::string installed;           // DM-A to DM-D afterwards
        std::vector<std::string> verbs;  // each report line's first word
        int status;
    } cases[] = {
        {{"y", "n", "yes", "no"}, "new old new old", {"copied", "kept", "copied", "kept"}, 0},
        {{"n", "a"}, "old new new new", {"kept", "copied", "copied", "copied"}, 0},
        {{"y", "s"}, "new old old old", {"copied", "kept", "kept", "kept"}, 0},
        {{"Y", "q"}, "new old old old", {"copied", "cancelled"}, 1},
        {{"quit"}, "old old old old", {"cancelled"}, 1},
        {{"", "x", "all"}, "old old new new", {"kept", "kept", "copied", "copied"}, 0},
    };
    for (const auto& c : cases) {
        std::string shown;
        // Joined with commas so that an empty answer still shows in the trace, as a leading ",".
        for (const std::string& answer : c.answers)
            shown += answer + ",";
        SCOPED_TRACE(shown);
        AnsweredGame game;
        std::vector<std::string> answers;
        for (const std::string& answer : c.answers)
            answers.push_back(answer + "\n");
        test::ProgramRun run;
        run.args = {"install", "--game", game.Folder(), "--all"};

        // Runs on a pseudo-terminal so the program has a terminal to ask on. Stdout then holds the
        // questions and echoed answers as well as the report lines.
        const test::CliOutcome result = test::RunOnTerminal(VARNHOLD_CLI, run, answers);

        EXPECT_EQ(result.status, c.status) << result.out;
        EXPECT_EQ(game.Installed(), c.installed);
        // Every question says where the file in the way is and what it is, and the answers.
        const std::string question = "File DM-A.unr already exists, replace it? The file in " +
                                     game.Folder() + "/Maps/ is damaged. [y]es, [n]o, " +
                                     "[a]ll, [s]kip all, [q]uit: ";
        EXPECT_EQ(result.out.find(question), 0u) << result.out;
        std::vector<std::string> verbs;
        // Report lines are those that start right after a newline with one of the three verbs. The
        // first line starts with the question, so each report line follows an echoed answer; each
        // found line runs to the next newline.
        for (const std::string verb : {"copied ", "kept ", "cancelled "}) {
            for (size_t at = result.out.find("\n" + verb); at != std::string::npos;
                 at = result.out.find("\n" + verb, at + 1))
                verbs.push_back(result.out.substr(at + 1, result.out.find('\n', at + 1) - at - 1));
        }
        // Lines were gathered verb by verb, so they are sorted by the text from the first space
        // onward, the file name, to line up with DM-A to DM-D. For example, "kept DM-B.unr" sorts
        // by " DM-B.unr".
        std::sort(verbs.begin(), verbs.end(), [](const std::string& a, const std::string& b) {
            return a.substr(a.find(' ')) < b.substr(b.find(' '));
        });
        // ASSERT so the loop never indexes past c.verbs; a run that quits reports fewer lines than
        // there are maps.
        ASSERT_EQ(verbs.size(), c.verbs.size()) << result.out;
        for (size_t i = 0; i < verbs.size(); ++i)
            EXPECT_TRUE(verbs[i].starts_with(c.verbs[i] + " DM-")) << verbs[i];
    }
}

// Quitting stops every command that asks, at the file asked about: nothing after it is
// written, and the exit status is 1.
TEST(CliAnswers, QuitStopsEveryCommandThatAsks) {
    AnsweredGame game;
    const std::string out = game.Temp("out");
    const std::string unpacked = game.Temp("unpacked");
    // Each command's output for DM-A already exists and holds "old", so every command asks before
    // its first file.
    test::WriteFile(out + "/maps/DM-A.unr", "old");
    test::WriteFile(out + "/DM-A.unr.uz2", "old");
    test::WriteFile(out + "/shots/DM-A.png", "old");
    test::WriteFile(out + "/game.zip", "old");
    const std::string g = game.Folder();
    // Builds the uz2 files that the unpack case reads. out/packed is new, so nothing is in the way
    // and no question is asked.
    ASSERT_EQ(
        Cli({"export", out + "/packed", "--as", "uz2", "--game", g, "DM-A.unr", "DM-B.unr"}).status,
        0);
    // This file stands in the way of unpacking DM-A.
    test::WriteFile(unpacked + "/DM-A.unr", "old");
    // For zip the cancelled name is the archive itself and nothing follows it, so notWritten is
    // empty and the archive is checked after the loop. For unpack the cancelled name is the source
    // uz2 path.
    const struct {
        std::vector<std::string> args;
        std::string cancelled;   // the line's name
        std::string notWritten;  // what the file after it would have been
    } cases[] = {
        {{"export", out, "--game", g, "--all"}, "DM-A.unr", out + "/maps/DM-B.unr"},
        {{"export", out, "--as", "uz2", "--game", g, "--all"}, "DM-A.unr", out + "/DM-B.unr.uz2"},
        {{"export", out + "/game.zip", "--as", "zip", "--game", g, "--all"}, out + "/game.zip", ""},
        {{"preview", "--to", out + "/shots", "--game", g, "DM-*"},
         "DM-A.unr",
         out + "/shots/DM-B.png"},
        {{"unpack", out + "/packed/DM-A.unr.uz2", out + "/packed/DM-B.unr.uz2", "--to", unpacked},
         out + "/packed/DM-A.unr.uz2",
         unpacked + "/DM-B.unr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        test::ProgramRun run;
        run.args = c.args;

        // A single answer, "q", for the first question.
        const test::CliOutcome result = test::RunOnTerminal(VARNHOLD_CLI, run, {"q\n"});

        EXPECT_EQ(result.status, 1) << result.out;
        // Stdout must end with the echoed "q" and one cancelled line, so nothing is reported after
        // quitting.
        EXPECT_TRUE(result.out.ends_with("[q]uit: q\ncancelled " + c.cancelled + "\n"))
            << result.out;
        if (!c.notWritten.empty()) {
            EXPECT_FALSE(fs::exists(fs::u8path(c.notWritten)));
        }
    }
    // Quitting at the archive's question leaves the old archive whole, and unpack leaves the file
    // in its way as it was.
    EXPECT_EQ(test::ReadFile(out + "/game.zip"), "old");
    EXPECT_EQ(test::ReadFile(unpacked + "/DM-A.unr"), "old");
}
#endif

}  // namespace
}  // namespace varnhold
