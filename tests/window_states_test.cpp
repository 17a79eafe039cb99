// What each cached file is, shown on the real list: emblems and tips once the states are worked
// out in the background, and again after Install.
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <ctime>
#include <filesystem>
#include <set>

#include "game/cache_folder.h"

#include "platform/time/calendar_day.h"
#include "tests/support/fixture_game.h"
#include "tests/support/package_writer.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_folder.h"
#include "ui/file_list_model.h"
#include "ui/game_watch.h"
#include "ui/main.h"

using namespace varnhold;
namespace fs = std::filesystem;

class WindowStatesTest : public QObject {
    Q_OBJECT

    // A game purging after 30 days whose cache holds a package for each kind of state.
    struct Fixture {
        Fixture() {
            for (const char* name : {"Same.unr", "Other.unr", "Cut.unr", "Soon.unr", "Later.unr",
                                     "<b>Bold</b>.unr", "Notes.txt", "Past.unr"}) {
                const test::TestPackage package = test::PackageNeeding(name, {});
                files.push_back(
                    {test::KeyOf(package.guid), name, test::WritePackage(package).bytes});
            }
            cache = test::MakeGameFolder(game, files);
            for (const test::CachedFile& file : files)
                stored[file.name] = cache + file.key + ".uxx";
            test::WriteGameIni(game + "/System", "UnrealTournament.ini", {"PurgeCacheDays=30"});
            test::WriteFile(game + "/Maps/Same.unr", files[0].bytes);
            test::WriteFile(game + "/Maps/Other.unr",
                            test::WritePackage(test::PackageNeeding("another", {})).bytes);
            test::WriteFile(stored["Cut.unr"], files[2].bytes.substr(0, 40));
            const auto now = static_cast<long long>(std::time(nullptr));
            test::SetModificationTime(stored["Soon.unr"], now - 27 * 86400LL);  // 3 days left
            test::SetModificationTime(stored["<b>Bold</b>.unr"], now - 28 * 86400LL);
            test::SetModificationTime(stored["Later.unr"], now);                // 30 days left
            test::SetModificationTime(stored["Past.unr"], now - 40 * 86400LL);  // 10 days past
            form.show();
            dialogs->NextFolder(game);
            QTest::mouseClick(form.Button1, Qt::LeftButton);
        }
        int Row(const QString& name) const {
            for (int i = 0; i < form.FileList->Count(); ++i) {
                if (form.FileList->Text(i) == name)
                    return i;
            }
            return -1;
        }
        ItemEmblem Emblem(const QString& name) const {
            const QModelIndex index = form.FileList->model()->index(Row(name), 0);
            return static_cast<ItemEmblem>(index.data(TFileListModel::kEmblemRole).toInt());
        }
        // The tip, its long lines joined again.
        QString Tip(const QString& name) const {
            return form.FileList->TipAt(form.FileList->ItemRect(Row(name)).center()).remove("<br>");
        }

        // The selected items' names and the focused item's name.
        std::set<QString> SelectedNames() const {
            std::set<QString> names;
            for (const int row : form.FileList->SelectedRows())
                names.insert(form.FileList->Text(row));
            return names;
        }
        QString CurrentName() const { return form.FileList->Text(form.FileList->CurrentRow()); }

        test::TempFolder root;
        std::string game = root / "UnrealTournament";
        std::string cache;
        std::vector<test::CachedFile> files;
        std::map<std::string, std::string> stored;
        std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
        TForm1 form{dialogs};
    };

private slots:
    void eachItemShowsWhatItIsWithAnEmblemAndWords() {
        Fixture f;
        QTRY_VERIFY(f.form.FileList->StatesKnown());
        QCOMPARE(f.Emblem("Same.unr"), ItemEmblem::Installed);
        QCOMPARE(f.Emblem("Other.unr"), ItemEmblem::OtherVersion);
        QCOMPARE(f.Emblem("Cut.unr"), ItemEmblem::Damaged);
        QCOMPARE(f.Emblem("Soon.unr"), ItemEmblem::PurgeSoon);
        QCOMPARE(f.Emblem("Later.unr"), ItemEmblem::None);
        QCOMPARE(f.Emblem("Notes.txt"), ItemEmblem::None);

        QVERIFY(f.Tip("Same.unr").contains("Installed in Maps"));
        QVERIFY(f.Tip("Other.unr").contains("Maps holds another version of this file"));
        QVERIFY(f.Tip("Cut.unr").contains("Damaged: cut short"));
        QVERIFY(f.Tip("Soon.unr").contains("The game deletes this cached file on "));
        QVERIFY(f.Tip("Soon.unr").contains(" unless you play on a server that uses it"));
        // A purge day gone by comes when the game next starts, not on that day.
        QCOMPARE(f.Emblem("Past.unr"), ItemEmblem::PurgeSoon);
        QVERIFY(
            f.Tip("Past.unr")
                .contains("The game deletes this cached file when it next starts: its purge day, " +
                          QString::fromStdString(DayText(LocalToday() - 10)) + ", is past"));
        QVERIFY(!f.Tip("Past.unr").contains(" on "));
        // A file installed as it is has nothing to fear from the purge.
        QVERIFY(!f.Tip("Same.unr").contains("deletes"));
        // The names are text, never markup, in a tip.
        const QString bold = f.Tip("<b>Bold</b>.unr");
        QVERIFY(!bold.contains("<b>Bold"));
        // Nothing was asked or reported meanwhile, and the names and their order stand.
        QVERIFY(f.dialogs->Messages().empty());
        QCOMPARE(f.form.FileList->Text(0), QString("Same.unr"));
    }

    void installBringsTheCopiedItemsUpToDate() {
        Fixture f;
        QTRY_VERIFY(f.form.FileList->StatesKnown());
        f.form.FileList->SetSelected(f.Row("Soon.unr"), true);
        QTest::mouseClick(f.form.InstallBtn, Qt::LeftButton);
        QVERIFY(fs::exists(f.game + "/Maps/Soon.unr"));
        QTRY_COMPARE(f.Emblem("Soon.unr"), ItemEmblem::Installed);
        QVERIFY(f.Tip("Soon.unr").contains("Installed in Maps"));
        QCOMPARE(f.Emblem("Cut.unr"), ItemEmblem::Damaged);  // the others kept theirs
    }

    // What another program does on disk shows in the open window: a file installed into a
    // content folder or taken out of one changes its item's state; a new index is read again,
    // the files selected and the focused one kept by their names.
    void changesOnDiskShowInTheOpenWindow() {
        Fixture f;
        QTRY_VERIFY(f.form.FileList->StatesKnown());
        QTRY_VERIFY(f.form.WatchingGame());
        const auto bytesOf = [&](const std::string& name) {
            for (const test::CachedFile& file : f.files) {
                if (file.name == name)
                    return file.bytes;
            }
            return std::string();
        };
        test::WriteFile(f.game + "/Maps/Later.unr", bytesOf("Later.unr"));
        QTRY_COMPARE(f.Emblem("Later.unr"), ItemEmblem::Installed);
        QVERIFY(f.Tip("Later.unr").contains("Installed in Maps"));
        fs::remove(f.game + "/Maps/Same.unr");
        QTRY_COMPARE(f.Emblem("Same.unr"), ItemEmblem::None);
        QCOMPARE(f.Emblem("Cut.unr"), ItemEmblem::Damaged);  // the others keep theirs

        f.form.FileList->SetSelected(f.Row("Cut.unr"), true);
        f.form.FileList->SetSelected(f.Row("Past.unr"), true);
        f.form.FileList->SetCurrentRow(f.Row("Other.unr"));
        // The game writes its index anew: a file comes first, another is gone.
        std::string index = "[Cache]\r\nKNEW=New.unr\r\n";
        for (const test::CachedFile& file : f.files) {
            if (file.name != "Notes.txt")
                index += file.key + "=" + file.name + "\r\n";
        }
        test::WriteFile(f.cache + "KNEW.uxx", "new");
        test::WriteFile(f.cache + "cache.ini", index);
        QTRY_COMPARE(f.form.FileList->Text(0), QString("New.unr"));
        QCOMPARE(f.form.FileList->Count(), static_cast<int>(f.files.size()));
        QCOMPARE(f.Row("Notes.txt"), -1);
        QCOMPARE(f.SelectedNames(), (std::set<QString>{"Cut.unr", "Past.unr"}));
        QCOMPARE(f.CurrentName(), QString("Other.unr"));
        QTRY_VERIFY(f.form.FileList->StatesKnown());
        QCOMPARE(f.Emblem("Later.unr"), ItemEmblem::Installed);
        QVERIFY(f.dialogs->Messages().empty());

        // Watching goes on with the list read again.
        fs::remove(f.game + "/Maps/Later.unr");
        QTRY_COMPARE(f.Emblem("Later.unr"), ItemEmblem::None);
    }

    // A burst of changes, as an install of many files makes, is told once it has settled, not
    // once a file.
    void aBurstOfChangesIsToldOnce() {
        Fixture f;
        GameWatch watch;
        watch.Watch(DescribeGameFolder(f.game + "/"));
        QSignalSpy told(&watch, &GameWatch::filesChanged);
        for (int i = 0; i < 100; ++i)
            test::WriteFile(f.game + "/Maps/Burst" + std::to_string(i) + ".unr", "x");
        QTRY_COMPARE(told.count(), 1);
        QTest::qWait(700);  // more than the quiet time a burst is told after
        QCOMPARE(told.count(), 1);
        const auto folders = told.front().at(1).value<QSet<QString>>();
        QCOMPARE(folders, QSet<QString>{"maps"});
        QCOMPARE(told.front().at(0).toBool(), false);
    }

    // Each item's state is what a screen reader says of it, on one line.
    void eachItemsStateIsItsAccessibleDescription() {
        Fixture f;
        QTRY_VERIFY(f.form.FileList->StatesKnown());
        const auto description = [&](const QString& name) {
            return f.form.FileList->model()
                ->index(f.Row(name), 0)
                .data(Qt::AccessibleDescriptionRole)
                .toString();
        };
        QCOMPARE(description("Same.unr"), QString("Installed in Maps"));
        // Sentence after sentence on one line.
        QVERIFY(description("Other.unr")
                    .startsWith("Maps holds another version of this file. The game deletes "));
        QVERIFY(description("Cut.unr").startsWith("Damaged: cut short"));
        QVERIFY(description("Soon.unr").startsWith("The game deletes this cached file on "));
        QVERIFY(!description("Cut.unr").contains('\n'));
    }

    void aStoredFileThatVanishesIsDamagedNotACrash() {
        Fixture f;
        QTRY_VERIFY(f.form.FileList->StatesKnown());
        fs::remove(f.stored["Later.unr"]);
        f.form.FileList->SetSelected(f.Row("Later.unr"), true);
        f.dialogs->NextAnswer(DialogButton::Ok);  // the report of the failed copy
        QTest::mouseClick(f.form.InstallBtn, Qt::LeftButton);
        QTRY_COMPARE(f.Emblem("Later.unr"), ItemEmblem::Damaged);
    }

    void aLargeListStaysResponsiveWhileItsStatesAreWorkedOut() {
        test::TempFolder root;
        const std::string game = root / "UT";
        std::vector<test::CachedFile> files;
        for (int i = 0; i < 3000; ++i) {
            char key[40];
            std::snprintf(key, sizeof key, "%032X", i);
            files.push_back({key, "DM-" + std::to_string(i) + ".unr", "not a package"});
        }
        test::MakeGameFolder(game, files);
        auto dialogs = std::make_shared<ScriptedDialogs>();
        TForm1 form(dialogs);
        form.show();
        dialogs->NextFolder(game);
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QCOMPARE(form.FileList->Count(), 3000);
        // Browsing again while the states are worked out drops them and starts afresh.
        dialogs->NextFolder(game);
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QTRY_VERIFY(form.FileList->StatesKnown());
        const QModelIndex last = form.FileList->model()->index(2999, 0);
        QCOMPARE(static_cast<ItemEmblem>(last.data(TFileListModel::kEmblemRole).toInt()),
                 ItemEmblem::Damaged);
    }
};

QTEST_MAIN(WindowStatesTest)
#include "window_states_test.moc"
