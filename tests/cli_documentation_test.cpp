// The README and the manual page against what varnhold-cli really does: every command and
// option it offers, every field its JSON holds, every kind of report line it writes and every
// failure it exits 1 for are told there.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/native_install.h"
#include "tests/support/cli_output.h"
#include "tests/support/cli_process.h"
#include "tests/support/fixture_game.h"
#include "tests/support/package_writer.h"
#include "tests/support/temp_folder.h"

namespace varnhold {
namespace {

test::CliOutcome CliWithoutPrefix(const std::vector<std::string>& args) {
    return test::RunProgram(VARNHOLD_CLI, args, "/nonexistent/varnhold-test-prefix");
}

std::string Manual() {
    return test::ReadFile(VARNHOLD_SOURCE_DIR "/dist/man/varnhold-cli.1");
}

// The text from the line starting with `start` up to the next line starting with `next`.
std::string Section(const std::string& text, const std::string& start, const std::string& next) {
    const size_t from = text.find("\n" + start);
    EXPECT_NE(from, std::string::npos) << start;
    if (from == std::string::npos)
        return "";
    const size_t to = text.find("\n" + next, from + 1);
    return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// How roff writes a dash: "\-".
std::string Roff(const std::string& text) {
    std::string out;
    for (const char c : text)
        out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
}

// The words listed under `heading` ("Subcommands:", "Options:") in a --help text: the first word
// of each line indented by two spaces, up to the next heading.
std::vector<std::string> Listed(const std::string& help, const std::string& heading) {
    std::vector<std::string> words;
    std::istringstream lines(help.substr(std::min(help.find(heading), help.size())));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line) && !line.empty()) {
        if (line.starts_with("  ") && line[2] != ' ')
            words.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
    return words;
}

// The long options of a command ("--game", ...), without --help.
std::vector<std::string> LongOptions(const std::string& command) {
    std::vector<std::string> options;
    for (const std::string& listed :
         Listed(CliWithoutPrefix({command, "--help"}).out, "Options:")) {
        const size_t dashes = listed.find("--");
        if (dashes != std::string::npos && listed.substr(dashes) != "--help")
            options.push_back(listed.substr(dashes));
    }
    return options;
}

TEST(CliDocumentation, TheReadmeAndTheManualTellEveryCommandAndOption) {
    const std::string readme =
        Section(test::ReadFile(VARNHOLD_SOURCE_DIR "/README.md"), "## From a terminal", "## ");
    const std::string commands = Section(Manual(), ".SH COMMANDS", ".SH ");
    const std::string options = Section(Manual(), ".SH OPTIONS", ".SH ");
    const std::vector<std::string> subcommands =
        Listed(CliWithoutPrefix({"--help"}).out, "Subcommands:");
    ASSERT_FALSE(subcommands.empty());
    for (const std::string& command : subcommands) {
        SCOPED_TRACE(command);
        EXPECT_NE(readme.find("varnhold-cli " + command), std::string::npos);
        EXPECT_TRUE(commands.find("\n.B " + command) != std::string::npos ||
                    commands.find("\n.BI " + command) != std::string::npos);
        for (const std::string& option : LongOptions(command)) {
            SCOPED_TRACE(option);
            EXPECT_NE(readme.find(option), std::string::npos);
            EXPECT_NE(options.find(Roff(option)), std::string::npos);
        }
    }
}

// A game whose cache holds a sound map, a package cut short, a file that is no package (and
// another file at its destination) and music the game has no folder for, and whose map needs
// a package found nowhere.
class Troubled {
public:
    Troubled() {
        const test::TestPackage map = test::PackageNeeding("DM-Deck.unr", {"Gone", "Tex"});
        const test::TestPackage tex = test::PackageNeeding("Tex.utx", {});
        std::string cut = test::WritePackage(tex).bytes;
        cut.resize(cut.size() - 2);
        test::MakeGameFolder(Folder(),
                             {{test::KeyOf(map.guid), "DM-Deck.unr", test::WritePackage(map).bytes},
                              {test::KeyOf(tex.guid), "Tex.utx", cut},
                              {"K3", "Plain.uax", "not a package"},
                              {"K4", "Readme.txt", "r"},
                              {"K5", "Song.umx", "not a package either"}});
        test::WriteFile(Folder() + "/Sounds/Plain.uax", "other bytes");
        std::filesystem::remove(Folder() + "/Music");
    }
    std::string Folder() const { return temp_ / "game"; }

private:
    test::TempFolder temp_;
};

void CollectKeys(const QJsonValue& value, std::set<std::string>& keys) {
    if (value.isArray()) {
        for (const QJsonValue& item : value.toArray())
            CollectKeys(item, keys);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            keys.insert(it.key().toStdString());
            CollectKeys(it.value(), keys);
        }
    }
}

TEST(CliDocumentation, TheManualNamesEveryFieldOfEveryJsonOutput) {
    Troubled game;
    const std::string json = Section(Manual(), ".TP\n.B \\-\\-json\n", ".RE");
    const std::vector<std::string> runs[] = {
        {"list", "--json", "--game", game.Folder()},
        {"check", "--json", "--game", game.Folder()},
        {"info", "--json", "--game", game.Folder(), "*"},
        {"deps", "--json", "--game", game.Folder(), "DM-Deck"},
        {"deps", "--json", "--game", game.Folder(), "DM-Deck", "Tex"},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(args[0] + " " + args.back());
        const std::string entry = Section(json, ".B " + args[0], ".TP");
        std::set<std::string> keys;
        CollectKeys(test::ParseJson(CliWithoutPrefix(args).out), keys);
        EXPECT_FALSE(keys.empty());
        for (const std::string& key : keys)
            EXPECT_NE(entry.find("\"" + key + "\""), std::string::npos) << key << " in" << entry;
    }
}

TEST(CliDocumentation, TheManualTellsEveryKindOfReportLine) {
    Troubled game;
    // --damaged: the files that are no packages are copied, kept or fail as any file would.
    const test::CliOutcome install =
        CliWithoutPrefix({"install", "--with-deps", "--damaged", "--game", game.Folder(),
                          "--overwrite", "never", "*"});
    const std::string report = Section(Manual(), ".SH REPORT", ".SH ");
    std::set<std::string> kinds;
    std::istringstream lines(install.out);
    for (std::string line; std::getline(lines, line);)
        kinds.insert(line.substr(0, line.find(' ')));
    EXPECT_EQ(kinds.size(), 5u) << install.out;  // copied, kept, failed, skipped, missing
    for (const std::string& kind : kinds)
        EXPECT_NE(report.find("\n.BI " + kind + " "), std::string::npos) << kind;
}

// Each package command that finds something wrong exits 1, and the manual says so of each.
TEST(CliDocumentation, TheManualTellsEveryCommandThatExitsOne) {
    Troubled game;
    const std::string one = Section(Manual(), ".B 1\n", ".TP");
    const std::vector<std::string> runs[] = {
        {"check", "--game", game.Folder()},
        {"info", "--game", game.Folder(), "Plain.uax"},  // a match that is not a package
        {"deps", "--game", game.Folder(), "DM-Deck"},
        {"preview", "--game", game.Folder(), "--to", game.Folder() + "/shots", "Plain.uax"},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(args[0]);
        EXPECT_EQ(CliWithoutPrefix(args).status, 1);
        EXPECT_NE(one.find("\n.B " + args[0] + "\n"), std::string::npos) << one;
    }
}

TEST(CliDocumentation, TheManualTellsHowMuchOfTheNativeLogIsRead) {
    const std::string finding = Section(Manual(), ".SH FINDING THE GAME", ".SH ");
    EXPECT_NE(finding.find(std::to_string(kLogReadLimit / 1024) + " KiB"), std::string::npos)
        << finding;
}

}  // namespace
}  // namespace varnhold
