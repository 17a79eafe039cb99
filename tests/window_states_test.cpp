// What each cached file is, shown on the real list: emblems and tips once the states are worked
// out in the background, and again after Install.
#include <QApplication>
#include <QTest>
#include <ctime>
#include <filesystem>

#include "platform/time/calendar_day.h"
#include "tests/support/fixture_game.h"
#include "tests/support/package_writer.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_folder.h"
#include "ui/file_list_model.h"
#include "ui/main.h"

using namespace varnhold;
namespace fs = std::filesystem;

class WindowStatesTest : public QObject {
    Q_OBJECT

    // A game purging after 30 days whose cache holds a package for each kind of state.
    struct Fixture {
        Fixture() {
            std::vector<test::CachedFile> files;
            for (const char* name : {"Same.unr", "Other.unr", "Cut.unr", "Soon.unr", "Later.unr",
                                     "<b>Bold</b>.unr", "Notes.txt", "Past.unr"}) {
                const test::TestPackage package = test::PackageNeeding(name, {});
                files.push_back(
                    {test::KeyOf(package.guid), name, test::WritePackage(package).bytes});
            }
            const std::string cache = test::MakeGameFolder(game, files);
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
        QString Tip(const QString& name) const {
            return form.FileList->TipAt(form.FileList->ItemRect(Row(name)).center());
        }

        test::TempFolder root;
        std::string game = root / "UnrealTournament";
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
