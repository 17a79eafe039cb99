// varnhold-cli and the game's cache purge: the purge day in list --json and info, and the files
// list --at-risk names.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <ctime>
#include <string>
#include <vector>

#include "game/purge_day.h"
#include "platform/time/calendar_day.h"
#include "tests/support/cli_output.h"
#include "tests/support/cli_process.h"
#include "tests/support/fixture_game.h"
#include "tests/support/package_writer.h"
#include "tests/support/temp_folder.h"

namespace varnhold {
namespace {

using test::Lines;
using test::ParseJson;
using test::Text;

// Written into the game's ini as PurgeCacheDays; each entry's daysLeft is counted against it.
constexpr int kPurgeDays = 30;

// One cached file of the fixture: its name, how far its purge day lies from today, and what stands
// in Maps under that name.
struct Entry {
    std::string name;
    int daysLeft;           // until the game deletes it (negative: past)
    std::string installed;  // "same", "other" or "no"
};

// A game purging after 30 days, each entry's stored file touched so many days before.
class PurgeGame {
public:
    // Each entry becomes a package that needs nothing, keyed by its GUID, so every stored file is
    // a readable package.
    explicit PurgeGame(const std::vector<Entry>& entries) {
        std::vector<test::CachedFile> files;
        for (const Entry& entry : entries) {
            const test::TestPackage package = test::PackageNeeding(entry.name, {});
            files.push_back(
                {test::KeyOf(package.guid), entry.name, test::WritePackage(package).bytes});
        }
        // The cache path returned ends in a separator; Stored() and the times set below append key
        // + ".uxx" to it.
        cache_ = test::MakeGameFolder(folder_, files);
        test::WriteGameIni(folder_ + "/System", "UnrealTournament.ini",
                           {"PurgeCacheDays=" + std::to_string(kPurgeDays)});
        const auto now = static_cast<long long>(std::time(nullptr));
        for (size_t i = 0; i < entries.size(); ++i) {
            // Touched 30 − daysLeft days ago, so the purge falls daysLeft days from now: daysLeft
            // 7 goes 23 days back, and −3 goes 33. 86400LL keeps the product in long long.
            const long long touched = now - (kPurgeDays - entries[i].daysLeft) * 86400LL;
            test::SetModificationTime(cache_ + files[i].key + ".uxx", touched);
            // "same" copies the stored bytes into Maps, so the file counts as installed. "other"
            // puts a different package under that name, and the cached file stays at risk.
            if (entries[i].installed == "same")
                test::WriteFile(folder_ + "/Maps/" + entries[i].name, files[i].bytes);
            if (entries[i].installed == "other") {
                test::WriteFile(folder_ + "/Maps/" + entries[i].name,
                                test::WritePackage(test::PackageNeeding("other", {})).bytes);
            }
        }
        // Kept so that Stored() can rebuild each stored file's path by the entry's index.
        keys_ = files;
    }
    const std::string& Folder() const { return folder_; }
    std::string Stored(size_t i) const { return cache_ + keys_[i].key + ".uxx"; }

private:
    test::TempFolder temp_;
    // temp_ is declared first, so this initializer can build a path inside it.
    std::string folder_ = temp_ / "UT";
    std::string cache_;
    std::vector<test::CachedFile> keys_;
};

test::CliOutcome Cli(const std::vector<std::string>& args) {
    return test::RunProgram(VARNHOLD_CLI, args, "/nonexistent/varnhold-test-prefix");
}

TEST(CliPurge, AtRiskListsTheFilesNotInstalledThatGoWithinTheDays) {
    const std::vector<Entry> entries = {
        {"Past.unr", -3, "no"},       {"Today.unr", 0, "no"},      {"Six.unr", 6, "no"},
        {"Week.unr", 7, "no"},        {"Eight.unr", 8, "no"},      {"Twenty.unr", 20, "no"},
        {"Installed.unr", 1, "same"}, {"Another.unr", 2, "other"},
    };
    const PurgeGame game(entries);
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> listed;
    };
    // A bare --at-risk takes 7 days, so Eight is left out; 0 keeps only files due today or already
    // past; 14 and 30 widen the span, and the = form is accepted. Installed.unr is never listed,
    // while Another.unr always is.
    const std::vector<Case> cases = {
        {{"--at-risk"}, {"Past.unr", "Today.unr", "Six.unr", "Week.unr", "Another.unr"}},
        {{"--at-risk", "0"}, {"Past.unr", "Today.unr"}},
        {{"--at-risk", "14"},
         {"Past.unr", "Today.unr", "Six.unr", "Week.unr", "Eight.unr", "Another.unr"}},
        {{"--at-risk=30"},
         {"Past.unr", "Today.unr", "Six.unr", "Week.unr", "Eight.unr", "Twenty.unr",
          "Another.unr"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"list", "--game", game.Folder()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const test::CliOutcome result = Cli(args);
        EXPECT_EQ(result.status, 0) << result.err;
        std::vector<std::string> names;
        // Takes the text of each output line up to its first tab, which is the file's name.
        for (size_t at = 0; at < result.out.size();) {
            const size_t end = result.out.find('\n', at);
            names.push_back(result.out.substr(at, result.out.find('\t', at) - at));
            at = end + 1;
        }
        EXPECT_EQ(names, c.listed) << c.args.back();
    }
    // In list's own form.
    const test::CliOutcome week = Cli({"list", "--game", game.Folder(), "--at-risk", "0"});
    // The first line in list's own form: the name, the Maps folder and the stored file, separated
    // by tabs.
    EXPECT_EQ(week.out.substr(0, week.out.find('\n') + 1),
              "Past.unr\t" + test::SystemPath("Maps/") + "\t" + game.Stored(0) + "\n");
    // A negative number of days is a usage error.
    EXPECT_EQ(Cli({"list", "--game", game.Folder(), "--at-risk", "-1"}).status, 2);
}

TEST(CliPurge, NothingAtRiskPrintsNothing) {
    // One entry is not due for 20 days, and one is overdue but installed, so neither is at risk;
    // the run prints nothing and still exits 0.
    const PurgeGame game({{"Later.unr", 20, "no"}, {"Kept.unr", -1, "same"}});
    const test::CliOutcome result = Cli({"list", "--game", game.Folder(), "--at-risk"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
}

TEST(CliPurge, ListJsonAndInfoTellThePurgeDay) {
    const PurgeGame game({{"Soon.unr", 3, "no"}});
    // The local day three days on, written as DayText writes it.
    const std::string day = DayText(LocalToday() + 3);
    const QJsonObject entry =
        ParseJson(Cli({"list", "--json", "--game", game.Folder()}).out)["entries"]
            .toArray()[0]
            .toObject();
    EXPECT_EQ(Text(entry["purge"]), day);

    const test::CliOutcome info = Cli({"info", "--game", game.Folder(), "Soon"});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("\n  purge: " + day +
                            " (the game deletes it then, unless a server uses it before)\n"),
              std::string::npos)
        << info.out;
    const QJsonObject json =
        ParseJson(Cli({"info", "--json", "--game", game.Folder(), "Soon"}).out)["packages"]
            .toArray()[0]
            .toObject();
    EXPECT_EQ(Text(json["purge"]), day);

    // Without a purge setting, no day.
    const test::TempFolder plain;
    // A game with no PurgeCacheDays setting; its raw entry needs no package bytes.
    test::MakeGameFolder(plain / "UT", {{"K1", "DM-A.unr", "a"}});
    const QJsonObject none =
        ParseJson(Cli({"list", "--json", "--game", plain / "UT"}).out)["entries"]
            .toArray()[0]
            .toObject();
    // With no purge day, JSON gives null, and overdue stays false.
    EXPECT_TRUE(none["purge"].isNull());
    EXPECT_EQ(none["overdue"], QJsonValue(false));
}

// A purge day gone by is not a day to come: the game deletes the file when it next starts.
TEST(CliPurge, AnOverduePurgeIsSaidToComeWhenTheGameNextStarts) {
    // A purge day of today is not overdue; only one that has already gone by is.
    const PurgeGame game({{"Past.unr", -10, "no"}, {"Today.unr", 0, "no"}, {"Soon.unr", 3, "no"}});
    struct Case {
        std::string name;
        int daysLeft;
        bool overdue;
        std::string words;
    };
    const std::vector<Case> cases = {
        {"Past.unr", -10, true, " (past: the game deletes it when it next starts)\n"},
        {"Today.unr", 0, false, " (the game deletes it then, unless a server uses it before)\n"},
        {"Soon.unr", 3, false, " (the game deletes it then, unless a server uses it before)\n"},
    };
    const QJsonArray listed =
        ParseJson(Cli({"list", "--json", "--game", game.Folder()}).out)["entries"].toArray();
    // The checks below match the entries by index, so they rely on list --json giving them in the
    // order PurgeGame made them.
    ASSERT_EQ(listed.size(), 3);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Each case's day is today shifted by its daysLeft: −10, 0 and 3.
        const std::string day = DayText(LocalToday() + c.daysLeft);
        const QJsonObject entry = listed[static_cast<qsizetype>(i)].toObject();
        EXPECT_EQ(Text(entry["purge"]), day) << c.name;
        EXPECT_EQ(entry["overdue"], QJsonValue(c.overdue)) << c.name;

        const test::CliOutcome info = Cli({"info", "--game", game.Folder(), c.name});
        EXPECT_EQ(info.status, 0) << info.err;
        EXPECT_NE(info.out.find("\n  purge: " + day + c.words), std::string::npos) << info.out;
        const QJsonObject json =
            ParseJson(Cli({"info", "--json", "--game", game.Folder(), c.name}).out)["packages"]
                .toArray()[0]
                .toObject();
        EXPECT_EQ(Text(json["purge"]), day) << c.name;
        EXPECT_EQ(json["overdue"], QJsonValue(c.overdue)) << c.name;
    }
}

}  // namespace
}  // namespace varnhold
