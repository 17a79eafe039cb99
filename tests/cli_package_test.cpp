// varnhold-cli's package commands (info, check, deps, install --with-deps, list's "installed")
// run as a child process on fixture games whose cached files are written test packages.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/cache_snapshot.h"
#include "tests/support/cli_output.h"
#include "tests/support/cli_process.h"
#include "tests/support/fixture_game.h"
#include "tests/support/package_writer.h"
#include "tests/support/temp_folder.h"

namespace varnhold {
namespace {

namespace fs = std::filesystem;

// A Wine prefix and HOME path that does not exist, so the program finds a game only through
// --game. CliPackageUsage expects "info A" without --game to fail with status 2.
const std::string kNoPrefix = "/nonexistent/varnhold-test-prefix";

// Runs varnhold-cli as a child with that prefix and returns its status, stdout and stderr.
test::CliOutcome Cli(const std::vector<std::string>& args) {
    return test::RunProgram(VARNHOLD_CLI, args, kNoPrefix);
}

using test::Lines;
using test::ParseJson;
using test::Text;

// A path written with "/", as the program shows it on this system.
std::string Shown(const std::string& path) {
    return test::SystemPath(path);
}

// Text as a JSON string holds it: a "\" (Windows' separator) doubled.
std::string InJson(const std::string& text) {
    std::string escaped;
    for (const char c : text)
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return escaped;
}

// A cached package: the key is its GUID, the bytes a package needing `needs`.
test::CachedFile Cached(const std::string& fileName, std::vector<std::string> needs) {
    // The key comes from the GUID written into the package, so check reports it "ok" until a test
    // changes the key or the bytes.
    const test::TestPackage package = test::PackageNeeding(fileName, std::move(needs));
    return {test::KeyOf(package.guid), fileName, test::WritePackage(package).bytes};
}

test::CachedFile CachedWith(const std::string& fileName, const test::WrittenPackage& written,
                            const test::Guid& guid) {
    // For packages a test edits before writing. The callers pass the package's own GUID
    // (face.guid, or GuidFor of the name it was written from), so only the edited bytes can make
    // the file damaged.
    return {test::KeyOf(guid), fileName, written.bytes};
}

// A package the game has installed: a sound one of that name, as the game ships it.
std::string Installed(const std::string& fileName) {
    // The bytes of a readable package, written into System/ to act as a file the game ships. deps
    // reports such a file as "installed", with its whole path.
    return test::WritePackage(test::PackageNeeding("installed " + fileName, {})).bytes;
}

class Game {
public:
    // cache_ is set from MakeGameFolder, which needs Folder() and therefore temp_. temp_ is
    // declared before cache_ and so is built first; the two declarations must keep that order.
    explicit Game(const std::vector<test::CachedFile>& files)
        : cache_(test::MakeGameFolder(Folder(), files)) {}
    std::string Folder() const { return temp_ / "game"; }
    const std::string& Cache() const { return cache_; }
    // The cached file's whole path: the cache folder MakeGameFolder returned, which ends with a
    // separator, plus the key and ".uxx".
    std::string Stored(const test::CachedFile& file) const { return cache_ + file.key + ".uxx"; }

private:
    test::TempFolder temp_;
    std::string cache_;
};

// ---------------------------------------------------------------------------------------------
// info

TEST(CliInfo, ShowsEachPackagesHeader) {
    // Face gets a licensee and two generations, and Old a version of 62. Face keeps the writer's
    // own version, which the expectations show as 69.
    test::TestPackage face = test::PackageNeeding("CTF-Face.unr", {"Engine", "FaceTex"});
    face.licensee = 3;
    face.generations = {{1, 8}, {4, 20}};
    test::TestPackage old = test::PackageNeeding("Old.u", {"Core"});
    old.version = 62;
    const test::CachedFile faceFile =
        CachedWith("CTF-Face.unr", test::WritePackage(face), face.guid);
    const test::CachedFile oldFile = CachedWith("Old.u", test::WritePackage(old), old.guid);
    Game game({faceFile, oldFile, Cached("Other.utx", {})});

    // By file name or package name, without regard to case.
    const test::CliOutcome text = Cli({"info", "--game", game.Folder(), "ctf-face.UNR", "old"});

    // Both NAMEs match regardless of case: "ctf-face.UNR" by file name and "old" by package name.
    // Other.utx is not asked for and is not shown.
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.err, "");
    // Each package prints its name, then its fields indented by two spaces. generations gives the
    // count and each (exports, names) pair, with "; " between pairs, and just the count when there
    // are none, as for Old.u.
    EXPECT_EQ(text.out,
              Lines({"CTF-Face.unr", "  stored: " + game.Stored(faceFile), "  version: 69",
                     "  licensee: 3", "  guid: " + faceFile.key,
                     "  generations: 2 (exports 1, names 8; exports 4, names 20)",
                     "  imports: Engine, FaceTex", "Old.u", "  stored: " + game.Stored(oldFile),
                     "  version: 62", "  licensee: 0", "  guid: " + oldFile.key, "  generations: 0",
                     "  imports: Core"}));

    // A wildcard and an exact file name together; the packages come back Face first, as in the
    // cache.
    const test::CliOutcome json =
        Cli({"info", "--json", "--game", game.Folder(), "CTF-Face*", "Old.u"});
    EXPECT_EQ(json.status, 0) << json.err;
    const QJsonArray packages = ParseJson(json.out)["packages"].toArray();
    ASSERT_EQ(packages.size(), 2);
    const QJsonObject first = packages[0].toObject();
    EXPECT_EQ(Text(first["name"]), "CTF-Face.unr");
    EXPECT_EQ(Text(first["stored"]), game.Stored(faceFile));
    EXPECT_EQ(first["version"].toInt(), 69);
    EXPECT_EQ(first["licensee"].toInt(), 3);
    EXPECT_EQ(Text(first["guid"]), faceFile.key);
    // Compact JSON compares the array exactly, with keys in the alphabetical order Qt keeps them
    // in.
    EXPECT_EQ(QJsonDocument(first["generations"].toArray()).toJson(QJsonDocument::Compact),
              R"([{"exports":1,"names":8},{"exports":4,"names":20}])");
    EXPECT_EQ(QJsonDocument(first["imports"].toArray()).toJson(QJsonDocument::Compact),
              R"(["Engine","FaceTex"])");
    // isNull is false for an absent key, so a readable package must carry "problem": null.
    EXPECT_TRUE(first["problem"].isNull());
    const QJsonObject second = packages[1].toObject();
    EXPECT_EQ(second["version"].toInt(), 62);
    EXPECT_EQ(second["generations"].toArray().size(), 0);
}

TEST(CliInfo, DamagedPackagesAndUnmatchedNamesFail) {
    test::CachedFile cut = Cached("Cut.u", {"Core"});
    // 30 bytes falls short of the header, which info reports as needing at least 32.
    cut.bytes.resize(30);
    Game game({cut, Cached("Fine.u", {})});

    // A NAME that matches nothing is an error on stderr, yet the other NAME is still reported on
    // stdout; either one makes the status 1.
    const test::CliOutcome text = Cli({"info", "--game", game.Folder(), "Cut.u", "nothing*"});
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.err, "varnhold-cli: no cached file matches nothing*\n");
    EXPECT_EQ(text.out,
              Lines({"Cut.u", "  stored: " + game.Stored(cut),
                     "  problem: cut short after 30 of at least 32 bytes, in the header"}));

    const test::CliOutcome json = Cli({"info", "--json", "--game", game.Folder(), "cut"});
    EXPECT_EQ(json.status, 1);
    const QJsonObject entry = ParseJson(json.out)["packages"].toArray()[0].toObject();
    EXPECT_EQ(Text(entry["problem"]), "cut short after 30 of at least 32 bytes, in the header");
    // When the header cannot be read, every header field is null rather than absent or zero.
    for (const char* field : {"version", "licensee", "guid", "generations", "imports"})
        EXPECT_TRUE(entry[field].isNull()) << field;
}

// ---------------------------------------------------------------------------------------------
// check

TEST(CliCheck, ReportsEveryKindOfProblemAndChangesNothing) {
    // One cached file per kind of problem, plus one sound package for the first, "ok", line.
    const test::CachedFile sound = Cached("Sound.u", {"Core"});
    test::CachedFile wrongKey = Cached("Wrong.u", {});
    wrongKey.key = "0123456789ABCDEF0123456789ABCDEF";
    test::CachedFile cutHeader = Cached("CutHeader.u", {});
    // 40 bytes still ends inside the header, so the problem names the header rather than the
    // import table.
    cutHeader.bytes.resize(40);
    test::CachedFile cutImports = Cached("CutImports.u", {"Core", "Engine"});
    cutImports.bytes.resize(cutImports.bytes.size() - 2);
    test::WrittenPackage negative = test::WritePackage(test::PackageNeeding("Negative.u", {}));
    // Writes -3 over the import count, so the header reads but the count it gives is negative.
    test::PutI32(negative.bytes, negative.importCountAt, -3);
    test::WrittenPackage badIndex = test::WritePackage(test::PackageNeeding("BadIndex.u", {"X"}));
    badIndex.bytes[badIndex.importTableAt + 6] = 9;  // the object name: name 9 of 3
    // Report lines and JSON entries are expected in this order, the order in which the files are
    // stored.
    const std::vector<test::CachedFile> files = {
        sound,
        wrongKey,
        cutHeader,
        cutImports,
        CachedWith("Negative.u", negative, test::GuidFor("Negative.u")),
        CachedWith("BadIndex.u", badIndex, test::GuidFor("BadIndex.u")),
        {"K7", "NoPackage.unr", "not a package"}};
    Game game(files);
    // A snapshot of the cache before both runs. ExpectUnchanged at the end shows that check leaves
    // every damaged file as it found it.
    const test::FolderSnapshot before(game.Cache());

    const test::CliOutcome text = Cli({"check", "--game", game.Folder()});

    // Any problem makes the status 1, yet nothing goes to stderr: problems are report lines on
    // stdout.
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.err, "");
    // The imports come last: cut short by two bytes, they need the whole size.
    const std::string importsCut = std::to_string(cutImports.bytes.size());
    // Aligned with files, where "" means sound. The bad count and the bad index are reported with
    // "damaged: " before them, and the cut packages with where they stopped.
    const std::vector<std::string> problems = {
        "",
        "its GUID " + test::KeyOf(test::GuidFor("Wrong.u")) + " is not its key",
        "cut short after 40 of at least 44 bytes, in the header",
        "cut short after " + importsCut + " of at least " +
            std::to_string(cutImports.bytes.size() + 2) + " bytes, in the import table",
        "damaged: negative import count",
        "damaged: name index 9 out of range in the import table",
        "not a package"};
    std::vector<std::string> lines;
    for (size_t i = 0; i < files.size(); ++i) {
        // "ok NAME" for a sound file, and "problem NAME: TEXT" otherwise.
        lines.push_back(problems[i].empty() ? "ok " + files[i].name
                                            : "problem " + files[i].name + ": " + problems[i]);
    }
    EXPECT_EQ(text.out, Lines(lines));

    const test::CliOutcome json = Cli({"check", "--json", "--game", game.Folder()});
    EXPECT_EQ(json.status, 1);
    const QJsonObject root = ParseJson(json.out);
    EXPECT_EQ(Text(root["game"]), "Unreal Tournament");
    // gameFolder is the --game folder as given, with a separator added at the end.
    EXPECT_EQ(Text(root["gameFolder"]), Shown(game.Folder() + "/"));
    const QJsonArray entries = root["entries"].toArray();
    ASSERT_EQ(entries.size(), static_cast<qsizetype>(files.size()));
    for (size_t i = 0; i < files.size(); ++i) {
        const QJsonObject entry = entries[static_cast<qsizetype>(i)].toObject();
        EXPECT_EQ(Text(entry["name"]), files[i].name);
        EXPECT_EQ(Text(entry["stored"]), game.Stored(files[i]));
        if (problems[i].empty())
            EXPECT_TRUE(entry["problem"].isNull());
        else
            EXPECT_EQ(Text(entry["problem"]), problems[i]);
    }
    test::ExpectUnchanged(before, game.Cache());
}

TEST(CliCheck, SoundCacheExitsZero) {
    // Every file reads and its key is its GUID, so the status is 0.
    Game game({Cached("A.u", {"Core"}), Cached("B.utx", {})});
    const test::CliOutcome result = Cli({"check", "--game", game.Folder()});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, Lines({"ok A.u", "ok B.utx"}));

    // A game with an empty cache also exits 0, with an empty entries array.
    Game empty({});
    const test::CliOutcome json = Cli({"check", "--json", "--game", empty.Folder()});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(ParseJson(json.out)["entries"].toArray().size(), 0);
}

// check and info judge as a package only a file of a package's kind: an extension the game's
// routing names, or another of the engine's package kinds. A localization file or a readme the
// game downloaded with the packages is said to be what it is, and fails nothing.
TEST(CliCheck, OnlyFilesOfAPackagesKindAreJudgedAsPackages) {
    // Kinds in JSON are "package", "text" and "other"; in check's text output a non-package gets
    // its kind in parentheses after "ok".
    const struct {
        test::CachedFile file;
        std::string line;     // check's
        std::string kind;     // in --json
        std::string problem;  // in --json; "" for null
    } cases[] = {
        {Cached("Sound.u", {}), "ok Sound.u", "package", ""},
        {{"K2", "SkeletalChars.int", "[Public]\r\nObject=(Name=SkeletalChars.Male)\r\n"},
         "ok SkeletalChars.int (text)",
         "text",
         ""},
        {{"K3", "Readme-Bonus.TXT", "Have fun."}, "ok Readme-Bonus.TXT (text)", "text", ""},
        {{"K4", "Logo.bmp", "BM"}, "ok Logo.bmp (other file)", "other", ""},
        {{"K5", "DM-Fake.unr", "not a package"},
         "problem DM-Fake.unr: not a package",
         "package",
         "not a package"},
        // Not in Unreal Tournament's routing, but one of the engine's package kinds.
        {{"K6", "Meshes.usx", "not a package"},
         "problem Meshes.usx: not a package",
         "package",
         "not a package"},
    };
    // files keeps the table's order, which the resize below and files[1] rely on.
    std::vector<test::CachedFile> files;
    std::vector<std::string> lines;
    for (const auto& c : cases) {
        files.push_back(c.file);
        lines.push_back(c.line);
    }
    Game game(files);

    const test::CliOutcome text = Cli({"check", "--game", game.Folder()});
    // The two damaged packages make the status 1; the text and other files add no problem.
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.out, Lines(lines));
    const test::CliOutcome json = Cli({"check", "--json", "--game", game.Folder()});
    EXPECT_EQ(json.status, 1);
    const QJsonArray entries = ParseJson(json.out)["entries"].toArray();
    ASSERT_EQ(entries.size(), static_cast<qsizetype>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const QJsonObject entry = entries[static_cast<qsizetype>(i)].toObject();
        SCOPED_TRACE(cases[i].file.name);
        EXPECT_EQ(Text(entry["kind"]), cases[i].kind);
        if (cases[i].problem.empty())
            EXPECT_TRUE(entry["problem"].isNull());
        else
            EXPECT_EQ(Text(entry["problem"]), cases[i].problem);
    }

    // Without the two damaged packages the cache is sound.
    files.resize(4);
    Game sound(files);
    // Exiting 0 here shows that only those two packages failed.
    EXPECT_EQ(Cli({"check", "--game", sound.Folder()}).status, 0);

    // info on a text file succeeds and shows only where it is stored and its kind.
    const test::CliOutcome info = Cli({"info", "--game", game.Folder(), "SkeletalChars.int"});
    EXPECT_EQ(info.status, 0) << info.err;
    // files[1] is still SkeletalChars.int after the resize.
    EXPECT_EQ(info.out, Lines({"SkeletalChars.int", "  stored: " + game.Stored(files[1]),
                               "  kind: text (not a package)"}));
    const test::CliOutcome infoJson = Cli({"info", "--json", "--game", game.Folder(), "*.int"});
    EXPECT_EQ(infoJson.status, 0) << infoJson.err;
    const QJsonObject entry = ParseJson(infoJson.out)["packages"].toArray()[0].toObject();
    EXPECT_EQ(Text(entry["kind"]), "text");
    // A non-package gets null header fields and a null problem.
    for (const char* field : {"problem", "version", "guid", "imports"})
        EXPECT_TRUE(entry[field].isNull()) << field;
    // info fails for a file of a package's kind that does not read as a package.
    EXPECT_EQ(Cli({"info", "--game", game.Folder(), "DM-Fake.unr"}).status, 1);
}

// Names from the index and from packages reach the report lines escaped, so a name cannot move
// the cursor or forge a line; --json keeps them exact.
TEST(CliCheck, NamesInReportLinesAreEscaped) {
    // The file name starts with an escape byte, and the import holds an escape byte and a BEL
    // byte; neither may reach the terminal raw.
    Game game({Cached("\x1b[2KEvil.u", {"\x1b]0;t\aCore"})});
    const test::CliOutcome check = Cli({"check", "--game", game.Folder()});
    // The escape byte is printed as the four characters \x1b.
    EXPECT_EQ(check.out, Lines({"ok \\x1b[2KEvil.u"}));
    const test::CliOutcome info = Cli({"info", "--game", game.Folder(), "*Evil.u"});
    EXPECT_NE(info.out.find("\\x1b[2KEvil.u\n"), std::string::npos) << info.out;
    // The BEL byte (\a) is printed as \x07.
    EXPECT_NE(info.out.find("\\x1b]0;t\\x07Core"), std::string::npos) << info.out;
    // No raw escape byte appears anywhere in info's output.
    EXPECT_EQ(info.out.find('\x1b'), std::string::npos) << info.out;
    const test::CliOutcome json = Cli({"check", "--json", "--game", game.Folder()});
    // JSON keeps the name byte for byte.
    EXPECT_EQ(Text(ParseJson(json.out)["entries"].toArray()[0].toObject()["name"]),
              "\x1b[2KEvil.u");
}

// A NAME equal to a cached name means that name, before any wildcard meaning, for info and deps
// as for install: "DM-[1].unr" finds itself, not "DM-1.unr".
TEST(CliInfo, ANameEqualToACachedNameMatchesItAsItIs) {
    // Read as a wildcard, "[1]" would be a set matching "1", so DM-1.unr could match too.
    Game game({Cached("DM-[1].unr", {}), Cached("DM-1.unr", {})});
    // Both the full name in another letter case and the package name without its extension must
    // find only DM-[1].unr.
    for (const std::string name : {"dm-[1].UNR", "DM-[1]"}) {
        const test::CliOutcome json = Cli({"info", "--json", "--game", game.Folder(), name});
        EXPECT_EQ(json.status, 0) << name << json.err;
        const QJsonArray packages = ParseJson(json.out)["packages"].toArray();
        ASSERT_EQ(packages.size(), 1) << name << json.out;
        EXPECT_EQ(Text(packages[0].toObject()["name"]), "DM-[1].unr") << name;
    }
    // deps with the exact name succeeds as well.
    const test::CliOutcome deps = Cli({"deps", "--game", game.Folder(), "DM-[1].unr"});
    EXPECT_EQ(deps.status, 0) << deps.err;
}

// ---------------------------------------------------------------------------------------------
// deps

TEST(CliDeps, ListsEachNeededPackageWithWhereItIsFound) {
    // FaceTex imports Core spelled "core", and also Shared, which imports Engine again.
    const test::CachedFile faceTex = Cached("FaceTex.utx", {"core", "Shared"});
    const test::CachedFile shared = Cached("Shared.u", {"Engine"});
    Game game({Cached("CTF-Face.unr", {"Engine", "FaceTex", "Gone"}), faceTex, shared});
    // Core.u and Engine.u exist only in System/, so they count as installed; nothing is cached for
    // Gone.
    test::WriteFile(game.Folder() + "/System/Core.u", Installed("Core.u"));
    test::WriteFile(game.Folder() + "/System/Engine.u", Installed("Engine.u"));

    const test::CliOutcome text = Cli({"deps", "--game", game.Folder(), "CTF-Face"});

    EXPECT_EQ(text.status, 1);  // Gone is missing
    // A missing package is a report line, not an error on stderr.
    EXPECT_EQ(text.err, "");
    const std::string system = Shown(game.Folder() + "/System/");
    // Each needed package is listed once, in the order reached: the map's imports first, then
    // those its cached imports add. Engine, needed again by Shared, is not repeated, and "core"
    // keeps the importer's spelling yet finds System/Core.u. Columns are name, found and where: a
    // path for installed, the cached name for cached, "-" for missing.
    EXPECT_EQ(text.out,
              Lines({"Engine\tinstalled\t" + system + "Engine.u", "FaceTex\tcached\tFaceTex.utx",
                     "Gone\tmissing\t-", "core\tinstalled\t" + system + "Core.u",
                     "Shared\tcached\tShared.u"}));

    const test::CliOutcome json = Cli({"deps", "--json", "--game", game.Folder(), "ctf-face.unr"});
    EXPECT_EQ(json.status, 1);
    const QJsonArray packages = ParseJson(json.out)["packages"].toArray();
    ASSERT_EQ(packages.size(), 1) << json.out;
    const QJsonObject root = packages[0].toObject();
    EXPECT_EQ(Text(root["name"]), "CTF-Face.unr");
    // "pattern" is the NAME as given, here in lower case.
    EXPECT_EQ(Text(root["pattern"]), "ctf-face.unr");
    // "file" is a whole path wherever the package was found; "problem" is null for a package
    // whose header reads.
    const std::string ok = R"(","problem":null},)";
    // In JSON a cached need's "file" is the stored cache path, not the cached name the text shows,
    // and a missing package's file is null.
    EXPECT_EQ(QJsonDocument(root["needs"].toArray()).toJson(QJsonDocument::Compact).toStdString(),
              R"([{"file":")" + InJson(system) +
                  R"(Engine.u","found":"installed","package":"Engine)" + ok + R"({"file":")" +
                  InJson(game.Stored(faceTex)) + R"(","found":"cached","package":"FaceTex)" + ok +
                  R"({"file":null,"found":"missing","package":"Gone)" + ok + R"({"file":")" +
                  InJson(system) + R"(Core.u","found":"installed","package":"core)" + ok +
                  R"({"file":")" + InJson(game.Stored(shared)) +
                  R"(","found":"cached","package":"Shared","problem":null}])");

    const test::CliOutcome whole = Cli({"deps", "--game", game.Folder(), "FaceTex.utx"});
    // FaceTex.utx's needs (core, Shared, and Engine through Shared) are all found, so it exits 0.
    EXPECT_EQ(whole.status, 0);
}

TEST(CliDeps, PackagesNeedingEachOtherAreListedOnce) {
    // A needs B, B needs C and A, and C needs A and B.
    Game game({Cached("A.unr", {"B"}), Cached("B.u", {"C", "A"}), Cached("C.utx", {"A", "B"})});
    const test::CliOutcome result = Cli({"deps", "--game", game.Folder(), "A"});
    EXPECT_EQ(result.status, 0);
    // The cycle ends: A is not listed as its own need, and B and C appear once each.
    EXPECT_EQ(result.out, Lines({"B\tcached\tB.u", "C\tcached\tC.utx"}));
}

TEST(CliDeps, UnknownOrDamagedPackagesFail) {
    test::CachedFile cut = Cached("Cut.u", {"Core"});
    // Cutting one byte leaves the package one byte short inside its import table.
    cut.bytes.resize(cut.bytes.size() - 1);
    Game game({Cached("Map.unr", {"Cut"}), cut});

    const test::CliOutcome unknown = Cli({"deps", "--game", game.Folder(), "Nothing"});
    EXPECT_EQ(unknown.status, 1);
    // An unmatched NAME prints nothing on stdout.
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err, "varnhold-cli: no cached file matches Nothing\n");

    const test::CliOutcome damaged = Cli({"deps", "--game", game.Folder(), "Map.unr"});
    EXPECT_EQ(damaged.status, 1);
    // The damaged need is still listed as found in the cache.
    EXPECT_EQ(damaged.out, Lines({"Cut\tcached\tCut.u"}));
    const std::string problem = "cut short after " + std::to_string(cut.bytes.size()) +
                                " of at least " + std::to_string(cut.bytes.size() + 1) +
                                " bytes, in the import table";
    // The package that cannot be read goes to stderr with its reason, besides making the status 1.
    EXPECT_EQ(damaged.err, "varnhold-cli: cannot tell what Cut.u needs: " + problem + "\n");

    // The JSON says so itself: the package is found, and what is wrong with it.
    const test::CliOutcome json = Cli({"deps", "--json", "--game", game.Folder(), "Map.unr"});
    EXPECT_EQ(json.status, 1);
    const QJsonArray needs = ParseJson(json.out)["packages"][0]["needs"].toArray();
    ASSERT_EQ(needs.size(), 1) << json.out;
    EXPECT_EQ(Text(needs[0].toObject()["found"]), "cached");
    EXPECT_EQ(Text(needs[0].toObject()["file"]), game.Stored(cut));
    // JSON carries the same reason in the need's "problem", with "file" set to the stored path.
    EXPECT_EQ(Text(needs[0].toObject()["problem"]), problem);
}

// A pattern that matches several cached files, or several NAMEs, give one result each, each
// under its cached file's name: never one list merged under the pattern.
TEST(CliDeps, EachMatchGetsAResultOfItsOwn) {
    // Map imports TexA, so Map's result reaches Core through TexA.
    Game game(
        {Cached("TexA.utx", {"Core"}), Cached("TexB.utx", {"Gone"}), Cached("Map.unr", {"TexA"})});
    // The same path serves to write Core.u and as the path expected in the output.
    const std::string core = Shown(game.Folder() + "/System/Core.u");
    test::WriteFile(core, Installed("Core.u"));

    const test::CliOutcome text = Cli({"deps", "--game", game.Folder(), "Tex*"});
    EXPECT_EQ(text.status, 1);  // Gone is missing
    // With several results, the text gives each cached file's name on its own line and its needs
    // indented by two spaces beneath it.
    EXPECT_EQ(text.out,
              Lines({"TexA.utx", "  Core\tinstalled\t" + core, "TexB.utx", "  Gone\tmissing\t-"}));

    // Results follow the cache's order, not the NAMEs': "map" is given before "texa", yet TexA.utx
    // comes first. A NAME that matches nothing, such as "Nothing", adds no result.
    const struct {
        std::vector<std::string> names;
        std::vector<std::string> results;  // the cached files, in index order
        std::vector<std::string> needs;    // each result's needs, as package:found
    } cases[] = {
        {{"Tex*"}, {"TexA.utx", "TexB.utx"}, {"Core:installed", "Gone:missing"}},
        {{"map", "texa"},
         {"TexA.utx", "Map.unr"},
         {"Core:installed", "TexA:cached Core:installed"}},
        {{"Map", "Nothing"}, {"Map.unr"}, {"TexA:cached Core:installed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names[0]);
        std::vector<std::string> args = {"deps", "--json", "--game", game.Folder()};
        args.insert(args.end(), c.names.begin(), c.names.end());
        const test::CliOutcome json = Cli(args);
        const QJsonArray packages = ParseJson(json.out)["packages"].toArray();
        ASSERT_EQ(packages.size(), static_cast<qsizetype>(c.results.size())) << json.out;
        for (size_t i = 0; i < c.results.size(); ++i) {
            const QJsonObject result = packages[static_cast<qsizetype>(i)].toObject();
            EXPECT_EQ(Text(result["name"]), c.results[i]);
            std::string needs;
            // Needs are joined as package:found with spaces between them, for example "TexA:cached
            // Core:installed".
            for (const QJsonValue& need : result["needs"].toArray())
                needs +=
                    (needs.empty() ? "" : " ") + Text(need["package"]) + ":" + Text(need["found"]);
            EXPECT_EQ(needs, c.needs[i]);
        }
    }
}

// Package names come from servers: deps escapes them in its text on a terminal or not, so an
// import cannot forge a report line; --json keeps them exact.
TEST(CliDeps, NamesAreEscapedInTextAndExactInJson) {
    // Printed raw, this import's newline would start a line reading "missing Forged".
    const std::string forged = "Evil\nmissing Forged";
    // The second import holds a tab and U+202E, the right-to-left override; the cached file has
    // that same name plus .utx.
    Game game({Cached("Map.unr", {forged, "Tab\tTex\u202E"}), Cached("Tab\tTex\u202E.utx", {})});

    const test::CliOutcome text = Cli({"deps", "--game", game.Folder(), "Map"});
    // The name with a newline matches nothing, so that need is missing.
    EXPECT_EQ(text.status, 1);  // the forged one is missing
    EXPECT_EQ(text.out, Lines({"Evil\\nmissing Forged\tmissing\t-",
                               "Tab\\tTex\\u202e\tcached\tTab\\tTex\\u202e.utx"}));

    const test::CliOutcome json = Cli({"deps", "--json", "--game", game.Folder(), "Map"});
    const QJsonArray needs = ParseJson(json.out)["packages"][0]["needs"].toArray();
    ASSERT_EQ(needs.size(), 2) << json.out;
    // JSON gives both names exactly.
    EXPECT_EQ(Text(needs[0].toObject()["package"]), forged);
    EXPECT_EQ(Text(needs[1].toObject()["package"]), "Tab\tTex\u202E");
}

// ---------------------------------------------------------------------------------------------
// names in the Windows code page

// The game writes a name beyond ASCII in the Windows code page, in its index and in its
// packages alike: both read as the same name, so a map finds the packages it imports.
TEST(CliPackageNames, ANameInTheWindowsCodePageReadsAlikeInTheIndexAndInPackages) {
    // Imports as the game stores them: one byte a letter. The index holds one name so too and
    // two in UTF-8, as a file written elsewhere may.
    const test::CachedFile map =
        Cached("DM-Bistro.unr", {"Caf\xE9", std::string("Stra\xDF") + "e", "\x80uro"});
    // Café's index name is the single byte, while Straße's and €uro's are UTF-8.
    const test::CachedFile cafe = Cached("Caf\xE9.utx", {});
    const test::CachedFile strasse = Cached("Stra\u00DFe.utx", {});
    const test::CachedFile euro = Cached("\u20ACuro.uax", {});
    Game game({map, cafe, strasse, euro});
    const std::string base = game.Folder() + "/";
    const std::vector<std::string> names = {"Caf\u00E9", "Stra\u00DFe", "\u20ACuro"};

    const test::CliOutcome info = Cli({"info", "--json", "--game", game.Folder(), "DM-Bistro"});
    EXPECT_EQ(info.status, 0) << info.err;
    std::vector<std::string> imports;
    for (const QJsonValue& name : ParseJson(info.out)["packages"][0]["imports"].toArray())
        imports.push_back(Text(name));
    // info turns all three imports into UTF-8 in its JSON.
    EXPECT_EQ(imports, names);

    const test::CliOutcome deps = Cli({"deps", "--json", "--game", game.Folder(), "DM-Bistro"});
    EXPECT_EQ(deps.status, 0) << deps.out;
    const QJsonArray needs = ParseJson(deps.out)["packages"][0]["needs"].toArray();
    ASSERT_EQ(needs.size(), 3) << deps.out;
    const test::CachedFile* cached[] = {&cafe, &strasse, &euro};
    // Each need is found in the cache under its index name, whichever encoding that name was
    // stored in.
    for (qsizetype i = 0; i < 3; ++i) {
        EXPECT_EQ(Text(needs[i]["package"]), names[static_cast<size_t>(i)]);
        EXPECT_EQ(Text(needs[i]["found"]), "cached");
        EXPECT_EQ(Text(needs[i]["file"]), game.Stored(*cached[i]));
    }

    // install --with-deps places Café and Straße in Textures under UTF-8 file names and €uro in
    // Sounds, byte for byte.
    const test::CliOutcome install =
        Cli({"install", "--with-deps", "--game", game.Folder(), "DM-Bistro.unr"});
    EXPECT_EQ(install.status, 0) << install.out;
    EXPECT_EQ(test::ListFolder(base + "Textures"), "Caf\u00E9.utx Stra\u00DFe.utx");
    EXPECT_EQ(test::ReadFile(base + "Textures/Caf\u00E9.utx"), cafe.bytes);
    EXPECT_EQ(test::ReadFile(base + "Sounds/\u20ACuro.uax"), euro.bytes);
}

// ---------------------------------------------------------------------------------------------
// install --with-deps

TEST(CliInstallWithDeps, InstallsWhatTheGameLacksAndNeverReplacesWhatItHas) {
    // The map needs a chain through FaceTex to FaceSounds and Core, a package the game already has
    // (Skins), the stock Engine, and one found nowhere (Gone).
    const test::CachedFile map = Cached("CTF-Face.unr", {"Engine", "FaceTex", "Skins", "Gone"});
    const test::CachedFile faceTex = Cached("FaceTex.utx", {"FaceSounds"});
    const test::CachedFile faceSounds = Cached("FaceSounds.uax", {"Core"});
    const test::CachedFile skins = Cached("Skins.utx", {});  // the game has it, built otherwise
    const test::CachedFile engine = Cached("Engine.u", {});  // the game's stock one stays
    Game game({map, faceTex, faceSounds, skins, engine, Cached("Unneeded.u", {})});
    const std::string base = game.Folder() + "/";
    // The same packages (the same GUIDs) in other bytes: what the game has, and keeps.
    const auto sameOtherBytes = [](std::string_view seed) {
        test::TestPackage package = test::PackageNeeding(seed, {"Core"});
        package.generations = {{7, 7}};
        return test::WritePackage(package).bytes;
    };
    // Core is only installed. Engine and skins stand in the game as the same packages in other
    // bytes, skins with its file name in lower case.
    test::WriteFile(base + "System/Core.u", Installed("Core.u"));
    test::WriteFile(base + "System/Engine.u", sameOtherBytes("Engine.u"));
    test::WriteFile(base + "Textures/skins.utx", sameOtherBytes("Skins.utx"));
    const test::FolderSnapshot cacheBefore(game.Cache());

    // --overwrite always is given, yet Engine and Skins must be left alone: an installed copy of
    // the same package is not replaced.
    const test::CliOutcome result = Cli(
        {"install", "--with-deps", "--overwrite", "always", "--game", game.Folder(), "CTF-Face*"});

    EXPECT_EQ(result.status, 1);  // Gone is missing
    // The missing package goes to stdout as a line of its own.
    EXPECT_EQ(result.err, "");
    // There is no line at all for Engine, Skins or Core, which the game has, nor for Unneeded.u,
    // which nothing imports.
    EXPECT_EQ(result.out,
              Lines({"copied CTF-Face.unr -> " + Shown(base + "Maps/CTF-Face.unr"),
                     "copied FaceTex.utx -> " + Shown(base + "Textures/FaceTex.utx"),
                     "copied FaceSounds.uax -> " + Shown(base + "Sounds/FaceSounds.uax"),
                     "missing Gone: needed, but neither cached nor installed"}));
    EXPECT_EQ(test::ReadFile(base + "Maps/CTF-Face.unr"), map.bytes);
    EXPECT_EQ(test::ReadFile(base + "Textures/FaceTex.utx"), faceTex.bytes);
    EXPECT_EQ(test::ReadFile(base + "Sounds/FaceSounds.uax"), faceSounds.bytes);
    EXPECT_EQ(test::ReadFile(base + "System/Engine.u"), sameOtherBytes("Engine.u"));
    EXPECT_EQ(test::ReadFile(base + "Textures/skins.utx"), sameOtherBytes("Skins.utx"));
    // No Skins.utx was added beside the lower-case skins.utx.
    EXPECT_EQ(test::ListFolder(base + "Textures"), "FaceTex.utx skins.utx");
    EXPECT_EQ(test::ListFolder(base + "System"), "Core.u Engine.u");
    // The cache is the same before and after, because install copies out of it.
    test::ExpectUnchanged(cacheBefore, game.Cache());
}

// One notion of installed for every command: what stands at a file's Install destination is
// the same package, another version, a damaged file, or nothing. A needed package the game
// holds only as another version or a damaged file is not installed: deps says where its good
// copy is, list says what stands there, and install --with-deps brings the copy with a line of
// its own, replacing only as --overwrite says.
TEST(CliInstallWithDeps, AnInstalledCopyThatIsNotThePackageIsNotInstalled) {
    // TexE's destination will hold an empty file, TexF has junk only under another name in Maps,
    // and TexO's destination holds another version.
    const test::CachedFile map = Cached("DM-Junk.unr", {"TexE", "TexF", "TexO"});
    const test::CachedFile texE = Cached("TexE.utx", {});
    const test::CachedFile texF = Cached("TexF.utx", {});
    const test::CachedFile texO = Cached("TexO.utx", {});
    // Written from another seed, these bytes read as a package, but list calls them "other" at
    // TexO's destination.
    const std::string otherVersion = test::WritePackage(test::PackageNeeding("TexO v2", {})).bytes;
    const auto prepare = [&](const std::string& base) {
        test::WriteFile(base + "Textures/TexE.utx", "");  // empty
        // This file lies in another folder with another extension, so it is not TexF's install.
        test::WriteFile(base + "Maps/TexF.unr", "junk");  // beside its destination
        test::WriteFile(base + "Textures/TexO.utx", otherVersion);
    };
    {
        Game game({map, texE, texF, texO});
        prepare(game.Folder() + "/");
        // deps treats none of the three as installed and names the cached copy of each.
        const test::CliOutcome deps = Cli({"deps", "--game", game.Folder(), "DM-Junk"});
        EXPECT_EQ(deps.status, 0) << deps.err;
        EXPECT_EQ(deps.out, Lines({"TexE\tcached\tTexE.utx", "TexF\tcached\tTexF.utx",
                                   "TexO\tcached\tTexO.utx"}));
        const test::CliOutcome list = Cli({"list", "--json", "--game", game.Folder()});
        std::vector<std::string> states;
        for (const QJsonValue& entry : ParseJson(list.out)["entries"].toArray())
            states.push_back(Text(entry["installed"]));
        // In cache order: the map has nothing at its destination, TexE's empty file is "damaged",
        // TexF's destination is empty, and TexO's holds "other".
        EXPECT_EQ(states, (std::vector<std::string>{"no", "damaged", "no", "other"}));
    }
    // Each run builds a fresh game, so the "never" run leaves nothing behind for the "always" run.
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "always" : "never");
        Game game({map, texE, texF, texO});
        const std::string base = game.Folder() + "/";
        prepare(base);

        const test::CliOutcome result =
            Cli({"install", "--with-deps", "--overwrite", replace ? "always" : "never", "--game",
                 game.Folder(), "DM-Junk.unr"});

        // Status 0 both ways: keeping a file under --overwrite never is not a failure.
        EXPECT_EQ(result.status, 0) << result.err;
        const std::string textures = base + "Textures/";
        // TexF's destination is free, so it is copied either way. Under never, TexE and TexO get a
        // "kept" line, unlike the same package in the test above, which gets no line.
        EXPECT_EQ(result.out, Lines({"copied DM-Junk.unr -> " + Shown(base + "Maps/DM-Junk.unr"),
                                     replace ? "copied TexE.utx -> " + Shown(textures + "TexE.utx")
                                             : "kept TexE.utx",
                                     "copied TexF.utx -> " + Shown(textures + "TexF.utx"),
                                     replace ? "copied TexO.utx -> " + Shown(textures + "TexO.utx")
                                             : "kept TexO.utx"}));
        EXPECT_EQ(test::ReadFile(textures + "TexE.utx"), replace ? texE.bytes : "");
        EXPECT_EQ(test::ReadFile(textures + "TexF.utx"), texF.bytes);
        EXPECT_EQ(test::ReadFile(textures + "TexO.utx"), replace ? texO.bytes : otherVersion);
        // The junk file in Maps stays untouched.
        EXPECT_EQ(test::ReadFile(base + "Maps/TexF.unr"), "junk");
    }
}

TEST(CliInstallWithDeps, NothingMissingExitsZeroAndNamedFilesFollowOverwrite) {
    const test::CachedFile map = Cached("DM-Deck.unr", {"DeckTex"});
    const test::CachedFile tex = Cached("DeckTex.utx", {});
    Game game({map, tex, {"K3", "readme.txt", "r"}});
    const std::string base = game.Folder() + "/";
    // The map's destination already holds a file, so --overwrite never keeps it.
    test::WriteFile(base + "Maps/DM-Deck.unr", "old map");

    const test::CliOutcome result = Cli({"install", "--with-deps", "--overwrite", "never", "--game",
                                         game.Folder(), "DM-Deck.unr", "readme.txt"});

    EXPECT_EQ(result.status, 0) << result.err;
    // Named files come first, each with its own line, then the dependencies. DeckTex is still
    // copied although its map was kept, and a readme that no folder takes is skipped without
    // failing.
    EXPECT_EQ(result.out,
              Lines({"kept DM-Deck.unr", "skipped readme.txt: no content folder takes it",
                     "copied DeckTex.utx -> " + Shown(base + "Textures/DeckTex.utx")}));
    EXPECT_EQ(test::ReadFile(base + "Maps/DM-Deck.unr"), "old map");
}

TEST(CliInstallWithDeps, DependencyThatCannotBeCopiedIsAFailure) {
    Game game({Cached("DM-Deck.unr", {"DeckTex"}), Cached("DeckTex.utx", {})});
    // fs::remove deletes only an empty folder and throws otherwise, so this needs Textures to be
    // empty here.
    fs::remove(game.Folder() + "/Textures");

    const test::CliOutcome result =
        Cli({"install", "--with-deps", "--game", game.Folder(), "DM-Deck.unr"});

    // A dependency that cannot be copied fails the run, even after its map was copied.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out,
              Lines({"copied DM-Deck.unr -> " + Shown(game.Folder() + "/Maps/DM-Deck.unr"),
                     "failed DeckTex.utx: the folder textures does not exist"}));
    // The program does not create the missing folder.
    EXPECT_FALSE(fs::exists(game.Folder() + "/Textures"));
}

// ---------------------------------------------------------------------------------------------
// list --json: "installed"

TEST(CliListInstalled, SaysWhatStandsAtEachInstallDestination) {
    const test::CachedFile same = Cached("Same.unr", {});
    const test::CachedFile other = Cached("Other.utx", {});
    const test::CachedFile absent = Cached("Absent.u", {});
    const test::CachedFile plain{"K4", "Plain.uax", "not a package"};
    const test::CachedFile readme{"K5", "readme.txt", "r"};
    Game game({same, other, absent, plain, readme});
    const std::string base = game.Folder() + "/";
    // Same.unr's bytes stand at Maps/SAME.unr, a name that differs only in letter case.
    test::WriteFile(base + "Maps/SAME.unr", same.bytes);
    // Another version stands at Other.utx's destination.
    test::WriteFile(base + "Textures/Other.utx",
                    test::WritePackage(test::PackageNeeding("Other v2", {})).bytes);
    // Plain.uax is not a package, and its destination holds the same bytes, which list counts as
    // "same".
    test::WriteFile(base + "Sounds/Plain.uax", "not a package");
    // A file named Absent under System/ with another extension is not Absent.u's destination.
    test::WriteFile(base + "System/Absent.utx", "another kind: not the destination");

    const test::CliOutcome result = Cli({"list", "--json", "--game", game.Folder()});

    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<std::string> states;
    for (const QJsonValue& entry : ParseJson(result.out)["entries"].toArray())
        states.push_back(Text(entry["installed"]));
    // In cache order; readme.txt has no destination and reads "no".
    EXPECT_EQ(states, (std::vector<std::string>{"same", "other", "no", "same", "no"}));
}

// ---------------------------------------------------------------------------------------------
// a native install, whose cache lies in the player's home

#ifndef _WIN32  // the native Linux game's home
TEST(CliPackageNativeInstall, CommandsReadTheCacheInTheNativeHome) {
    test::TempFolder temp;
    const std::string home = temp / "home";
    const std::string game = temp / "game";
    const test::CachedFile map = Cached("DM-Native.unr", {"Core"});
    // The cache lives under the home's .utpg without content folders, apart from the game folder,
    // which holds only System/Core.u.
    const std::string cache =
        test::MakeGameFolder(home + "/.utpg", {map}, /*withContentFolders=*/false);
    test::WriteFile(game + "/System/Core.u", Installed("Core.u"));

    // The child's HOME is the folder given as its Wine prefix.
    const test::CliOutcome check = test::RunProgram(VARNHOLD_CLI, {"check", "--game", game}, home);
    // check finds the cache through HOME, although --game names the game folder.
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(check.out, Lines({"ok DM-Native.unr"}));

    const test::CliOutcome deps =
        test::RunProgram(VARNHOLD_CLI, {"deps", "--game", game, "DM-Native"}, home);
    EXPECT_EQ(deps.status, 0) << deps.err;
    // deps finds Core installed in the game folder while reading DM-Native from the home's cache.
    EXPECT_EQ(deps.out, Lines({"Core\tinstalled\t" + Shown(game + "/System/Core.u")}));

    const test::CliOutcome info =
        test::RunProgram(VARNHOLD_CLI, {"info", "--game", game, "DM-Native.unr"}, home);
    // info's stored path lies in the home's cache folder, as returned by MakeGameFolder.
    EXPECT_NE(info.out.find("  stored: " + cache + map.key + ".uxx\n"), std::string::npos)
        << info.out;
}
#endif

// ---------------------------------------------------------------------------------------------
// --json: paths that are not UTF-8

#ifndef _WIN32  // a file name that is not UTF-8: Linux's; Windows' names are UTF-16
// The exact bytes a FIELD_base64 sibling holds; "" when the object has none.
std::string Base64Sibling(const QJsonObject& object, const std::string& field) {
    const QString sibling = QString::fromStdString(field + "_base64");
    // EXPECT rather than ASSERT: without the sibling the test records a failure and goes on, and
    // the absent key decodes to "".
    EXPECT_TRUE(object.contains(sibling)) << field;
    // Base64 text is ASCII, so toLatin1 loses nothing.
    return QByteArray::fromBase64(object[sibling].toString().toLatin1(),
                                  QByteArray::AbortOnBase64DecodingErrors)
        .toStdString();
}

// A path that is not UTF-8 keeps its text field as before (each such byte as U+FFFD, so the
// JSON is valid) and gets a FIELD_base64 sibling with its exact bytes, in every --json output;
// a field that is valid UTF-8 gets none.
TEST(CliJsonPaths, PathsThatAreNotUtf8CarryTheirExactBytes) {
    test::TempFolder temp;
    // 0xff never occurs in UTF-8, while 0x1b is a valid one-byte character, so only the middle
    // byte is replaced in the text fields.
    const std::string odd = "G\xff\x1b";
    // The odd name is the home folder; every path below it, including the game, its cache and its
    // System folder, inherits it.
    const std::string home = temp / odd;
    const std::string game = home + "/.local/share/OldUnreal/UnrealTournament";
    const test::CachedFile map = Cached("DM-Odd.unr", {"Engine", "OddTex"});
    const test::CachedFile tex = Cached("OddTex.utx", {});
    const std::string cache = test::MakeGameFolder(game, {map, tex});
    test::WriteFile(game + "/System/Engine.u", Installed("Engine.u"));
    // Each run uses home as HOME and expects success; it returns the parsed JSON root.
    const auto run = [&](std::vector<std::string> args) {
        const test::CliOutcome result = test::RunProgram(VARNHOLD_CLI, args, home);
        EXPECT_EQ(result.status, 0) << result.err;
        return ParseJson(result.out);
    };
    // What the text field holds: the bytes with the one that is not UTF-8 as U+FFFD.
    const auto text = [&](const std::string& path) {
        std::string shown = path;
        shown.replace(shown.find(odd), odd.size(), "G\uFFFD\x1b");
        return shown;
    };
    const auto expectExact = [&](const QJsonObject& object, const std::string& field,
                                 const std::string& path) {
        SCOPED_TRACE(field);
        EXPECT_EQ(Text(object[QString::fromStdString(field)]), text(path));
        EXPECT_EQ(Base64Sibling(object, field), path);
    };
    // where reports the canonical folder, while list and the others report the --game folder as
    // given with "/" appended; both contain the odd bytes.
    const std::string folder = test::CanonicalFolder(game);
    const std::string given = game + "/";

    const QJsonObject where = run({"where", "--all", "--json"})["installs"].toArray()[0].toObject();
    expectExact(where, "folder", folder);
    expectExact(where, "gameFolder", folder);
    expectExact(where, "cache", folder + "Cache/");
    // The game's name is ASCII, so it has no sibling.
    EXPECT_FALSE(where.contains("game_base64"));

    const QJsonObject list = run({"list", "--json", "--game", game});
    expectExact(list, "gameFolder", given);
    EXPECT_EQ(Text(list["game"]), "Unreal Tournament");
    const QJsonObject listed = list["entries"].toArray()[0].toObject();
    expectExact(listed, "stored", cache + map.key + ".uxx");
    // Fields that are valid UTF-8 get no sibling, even in an entry whose stored path has one.
    for (const char* field : {"name_base64", "folder_base64", "installed_base64"})
        EXPECT_FALSE(listed.contains(field)) << field;

    const QJsonObject check = run({"check", "--json", "--game", game});
    expectExact(check, "gameFolder", given);
    // Entry 1 is OddTex, the second file stored.
    expectExact(check["entries"].toArray()[1].toObject(), "stored", cache + tex.key + ".uxx");

    const QJsonObject info = run({"info", "--json", "--game", game, "DM-Odd"});
    expectExact(info["packages"].toArray()[0].toObject(), "stored", cache + map.key + ".uxx");

    const QJsonArray needs =
        run({"deps", "--json", "--game", game, "DM-Odd"})["packages"][0]["needs"].toArray();
    // Engine from System comes first, then OddTex from the cache, in import order.
    ASSERT_EQ(needs.size(), 2);
    expectExact(needs[0].toObject(), "file", given + "System/Engine.u");
    expectExact(needs[1].toObject(), "file", cache + tex.key + ".uxx");
}
#endif

// ---------------------------------------------------------------------------------------------
// usage

TEST(CliPackageUsage, BadArgumentsAndNoGameFolder) {
    // Every usage error exits 2 with nothing on stdout.
    Game game({Cached("A.u", {})});
    // The cases: info and deps without a NAME, deps with --all, check with a NAME, install
    // --with-deps without names, export with --with-deps, and three commands with neither --game
    // nor a game to find.
    const std::vector<std::string> usage[] = {
        {"info", "--game", game.Folder()},
        {"deps", "--game", game.Folder()},
        {"deps", "--all", "--game", game.Folder(), "A"},
        {"check", "--game", game.Folder(), "extra"},
        {"install", "--with-deps", "--game", game.Folder()},
        {"export", game.Folder() + "/out", "--with-deps", "--game", game.Folder(), "A.u"},
        {"info", "A"},  // no game folder found
        {"check"},
        {"deps", "A"},
    };
    for (const auto& args : usage) {
        SCOPED_TRACE(args[0] + " " + args.back());
        const test::CliOutcome result = Cli(args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.starts_with("varnhold-cli: ")) << result.err;
    }
    // --help prints usage on stdout and exits 0, even with no game to find.
    for (const char* command : {"info", "check", "deps"}) {
        const test::CliOutcome help = Cli({command, "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_NE(help.out.find("Usage: varnhold-cli " + std::string(command)), std::string::npos);
    }
}

}  // namespace
}  // namespace varnhold
