// Browse, Install and Export, clicked on the real buttons, answered through the dialog seam.
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <QTest>
#include <filesystem>

#include "tests/support/cache_snapshot.h"
#include "tests/support/fixture_game.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_folder.h"
#include "ui/main.h"

using namespace varnhold;
namespace fs = std::filesystem;

// A path written with "/", as the window shows it on this system.
static std::string Shown(const std::string& path) {
    // Every expected path in these tests goes through this helper, so a check such as Shown(f.game
    // + "/") holds whichever separator the window uses; the native-home test compares raw paths
    // because it is built only off Windows.
    return test::SystemPath(path);
}

// Each private slot is one test and builds its own Fixture; UTDir and CacheDir are read directly
// rather than through the form, and every slot browses before it checks them.
class WindowCommandsTest : public QObject {
    Q_OBJECT

    // A window that has browsed to a game folder with a map and a code package cached.
    struct Fixture {
        // MakeGameFolder returns the cache folder it made, which the install and export tests
        // snapshot to prove that nothing in the cache is touched.
        Fixture() {
            // Each entry is an index key, a file name and the file's bytes: a map, a code package
            // and a text file. Later tests expect the map under Maps and the package under System,
            // and never see Notes.txt copied or exported.
            cache = test::MakeGameFolder(game, {{"K1", "DM-Deck16][.unr", "map"},
                                                {"K2", "Botpack.u", "code"},
                                                {"K3", "Notes.txt", "text"}});
            // The export folder exists and is empty from the start, so ListFolder(target) shows
            // only what Export wrote.
            test::MakeFolders(target);
        }
        // The answer is queued before the click, because the click raises the folder prompt, which
        // ScriptedDialogs answers instead of showing a dialog.
        void Browse(const std::string& folder) {
            dialogs->NextFolder(folder);
            QTest::mouseClick(form.Button1, Qt::LeftButton);
        }
        // Uses the same scripted answer as Browse, but clicks Export, which copies the selected
        // rows into the chosen folder.
        void Export(const std::string& folder) {
            dialogs->NextFolder(folder);
            QTest::mouseClick(form.ExportBtn, Qt::LeftButton);
        }
        // Names come back in list order, so comparisons against a QStringList also check the order
        // the index gave.
        QStringList Items() const {
            QStringList names;
            for (int i = 0; i < form.FileList->Count(); ++i)
                names << form.FileList->Text(i);
            return names;
        }
        // Install and Export act only on selected rows, as the nothing-selected tests show, so the
        // copying tests select everything first.
        void SelectAll() {
            for (int i = 0; i < form.FileList->Count(); ++i)
                form.FileList->SetSelected(i, true);
        }

        // Members initialise in declaration order; root must come first because game and target
        // are built from it.
        test::TempFolder root;
        std::string game = root / "UnrealTournament";
        std::string target = root / "export";
        std::string cache;
        // Declared before form, whose initialiser reads it; every prompt and message the window
        // raises is recorded here for the checks.
        std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
        TForm1 form{dialogs};
    };

private slots:
    // A single prompt is expected, with the game folder shown with one trailing separator and its
    // Cache folder taken as CacheDir; no message box appears.
    void browseLoadsTheChosenGameFolder() {
        Fixture f;
        f.Browse(f.game);
        QCOMPARE(f.dialogs->FolderPrompts(),
                 std::vector<std::string>{"Please select your Unreal Tournament directory"});
        QCOMPARE(f.form.Edit1->text().toStdString(), Shown(f.game + "/"));
        QCOMPARE(UTDir, Shown(f.game + "/"));
        QCOMPARE(CacheDir, Shown(f.game + "/Cache/"));
        QCOMPARE(f.Items(), (QStringList{"DM-Deck16][.unr", "Botpack.u", "Notes.txt"}));
        QVERIFY(f.dialogs->Messages().empty());
    }

    // A path that already ends in a separator gets no second one, and the index is still found.
    void browseToAPathEndingInASlashDoesNotDoubleIt() {
        Fixture f;
        f.Browse(Shown(f.game + "/"));
        QCOMPARE(f.form.Edit1->text().toStdString(), Shown(f.game + "/"));
        QCOMPARE(f.form.FileList->Count(), 3);
    }

    // Renames both the Cache folder and its index to other letter cases. Off Windows, CacheDir
    // must carry the on-disk spelling CACHE.
    void browseFindsTheIndexInAnyLetterCase() {
        Fixture f;
        fs::rename(f.game + "/Cache", f.game + "/CACHE");
        fs::rename(f.game + "/CACHE/cache.ini", f.game + "/CACHE/Cache.INI");
        f.Browse(f.game);
        QCOMPARE(f.form.FileList->Count(), 3);
#ifdef _WIN32  // the file system finds the folder in any case; the path keeps the usual one
        QCOMPARE(QString::fromStdString(CacheDir).toLower(),
                 QString::fromStdString(Shown(f.game + "/CACHE/")).toLower());
#else
        QCOMPARE(CacheDir, Shown(f.game + "/CACHE/"));
#endif
    }

    // The second folder has a Cache folder but no index. This raises an information box, while the
    // first game's path, list and selection of row 1 all stay as they were.
    void browseWithoutAnIndexKeepsEverything() {
        Fixture f;
        f.Browse(f.game);
        f.form.FileList->SetSelected(1, true);
        test::MakeFolders(f.root / "Other/Cache");  // a cache folder, but no index
        f.Browse(f.root / "Other");
        QCOMPARE(f.dialogs->MessageTexts(),
                 std::vector<std::string>{"You do not have any cached files on your system."});
        const MessageRequest& box = f.dialogs->Messages()[0];
        QCOMPARE(box.title, std::string("Information"));
        QVERIFY(box.kind == MessageKind::Information);
        QCOMPARE(f.form.Edit1->text().toStdString(), Shown(f.game + "/"));
        QCOMPARE(UTDir, Shown(f.game + "/"));
        QCOMPARE(f.form.FileList->Count(), 3);
        QVERIFY(f.form.FileList->IsSelected(1));
    }

    // An index that is there but cannot be read is not a missing one: Browse lists that game,
    // which shows nothing, and says why once, in the error box.
    void browseToAnIndexThatCannotBeReadSaysWhy_data() {
        // QTest runs the slot below once per row added here; the pipe row exists only where mkfifo
        // does.
        QTest::addColumn<bool>("pipe");
        QTest::newRow("a folder in its place") << false;
#ifndef _WIN32  // a named pipe in a folder: Linux's
        QTest::newRow("a named pipe in its place") << true;
#endif
    }

    // Unlike a missing index, an unreadable one moves UTDir to the new folder and empties the
    // list. A single error box names the index path.
    void browseToAnIndexThatCannotBeReadSaysWhy() {
        QFETCH(bool, pipe);
        Fixture f;
        f.Browse(f.game);
        const std::string other = f.root / "Other";
        const std::string index = other + "/Cache/cache.ini";
        if (pipe) {
#ifndef _WIN32
            test::MakeFolders(other + "/Cache");
            // Puts a named pipe where the index file should be; the check on 0 stops the test here
            // if the pipe cannot be made.
            QCOMPARE(::mkfifo(index.c_str(), 0600), 0);
#endif
        } else {
            // Making folders down to the index path leaves a folder where the file should be.
            test::MakeFolders(index);
        }
        f.Browse(other);
        QCOMPARE(f.dialogs->MessageTexts(),
                 std::vector<std::string>{"cannot read " + Shown(index) + ": not a regular file."});
        QVERIFY(f.dialogs->Messages()[0].kind == MessageKind::Error);
        QCOMPARE(f.form.Edit1->text().toStdString(), Shown(other + "/"));
        QCOMPARE(UTDir, Shown(other + "/"));
        QCOMPARE(f.form.FileList->Count(), 0);
    }

#ifndef _WIN32  // the native Linux game's home
    // The native game keeps its cache in the home: Browse to its game folder lists that cache,
    // and Install copies into the game folder. A folder that is not a game folder does not
    // borrow the home's cache, and a game folder with its own index keeps it.
    void browseToANativeGameFolderListsTheHomesCache() {
        // The native folder has System and Maps but no Cache, while the home's .utpg folder holds
        // an index with one map; HOME is pointed at the temporary home for this test only.
        Fixture f;
        const std::string home = f.root / "home";
        const std::string homeCache = test::MakeGameFolder(home + "/.utpg",
                                                           {{ "H1",
                                                              "DM-Home.unr",
                                                              "home map" }},
                                                           false);
        const std::string native = f.root / "UT 469";
        for (const char* folder : {"System", "Maps"})
            test::MakeFolders(native + "/" + folder);
        const test::ScopedEnvironment homeEnv("HOME", home.c_str());
        const test::FolderSnapshot homeBefore(home);

        f.Browse(native);
        QVERIFY(f.dialogs->Messages().empty());
        QCOMPARE(f.form.Edit1->text().toStdString(), native + "/");
        QCOMPARE(UTDir, native + "/");
        QCOMPARE(CacheDir, homeCache);
        QCOMPARE(f.Items(), QStringList{"DM-Home.unr"});
        // The row's cache path is the home cache folder plus the index key H1 and the .uxx
        // extension.
        QCOMPARE(f.form.FileList->Data(0).CachePath, homeCache + "H1.uxx");

        f.SelectAll();
        QTest::mouseClick(f.form.InstallBtn, Qt::LeftButton);
        QCOMPARE(test::ReadFile(native + "/Maps/DM-Home.unr"), std::string("home map"));
        QVERIFY(f.dialogs->Messages().empty());

        // A folder with a Cache folder but no index is not a game folder: it gets the information
        // box and keeps the native game and its home cache listing.
        test::MakeFolders(f.root / "Downloads/Cache");
        f.Browse(f.root / "Downloads");
        QCOMPARE(f.dialogs->MessageTexts(),
                 std::vector<std::string>{"You do not have any cached files on your system."});
        QCOMPARE(UTDir, native + "/");
        QCOMPARE(f.Items(), QStringList{"DM-Home.unr"});

        // A game folder with its own index uses its own Cache folder rather than the home's.
        f.Browse(f.game);
        QCOMPARE(CacheDir, Shown(f.game + "/Cache/"));
        QCOMPARE(f.form.FileList->Count(), 3);
        // An empty difference shows that installing and browsing wrote nothing into the home.
        QCOMPARE(test::FolderSnapshot(home).DifferenceFrom(homeBefore), std::string());
    }
#endif

    // A nullopt answer stands for a cancelled picker; the snapshot of the whole root shows that
    // neither cancel wrote anything.
    void cancellingEitherPickerChangesNothing() {
        Fixture f;
        f.Browse(f.game);
        f.form.FileList->SetSelected(0, true);
        const test::FolderSnapshot before(f.root.Path());
        f.dialogs->NextFolder(std::nullopt);
        QTest::mouseClick(f.form.Button1, Qt::LeftButton);
        f.dialogs->NextFolder(std::nullopt);
        QTest::mouseClick(f.form.ExportBtn, Qt::LeftButton);
        QCOMPARE(test::FolderSnapshot(f.root.Path()).DifferenceFrom(before), std::string());
        QVERIFY(f.dialogs->Messages().empty());
        QCOMPARE(f.form.FileList->Count(), 3);
        QCOMPARE(f.form.Edit1->text().toStdString(), Shown(f.game + "/"));
    }

    // Install routes by file type into the game folder: the map goes to Maps, the package to
    // System, and the text file nowhere. Listing the game folder shows that Install created no
    // other folder.
    void installCopiesIntoTheGamesOwnFolders() {
        Fixture f;
        f.Browse(f.game);
        f.SelectAll();
        f.form.Edit1->setText(QString::fromStdString(f.target));  // typed text is never used
        const test::FolderSnapshot cacheBefore(f.cache);
        QTest::mouseClick(f.form.InstallBtn, Qt::LeftButton);
        QCOMPARE(test::FolderSnapshot(f.cache).DifferenceFrom(cacheBefore), std::string());
        QCOMPARE(test::ReadFile(f.game + "/Maps/DM-Deck16][.unr"), std::string("map"));
        QCOMPARE(test::ReadFile(f.game + "/System/Botpack.u"), std::string("code"));
        QCOMPARE(test::ListFolder(f.game), std::string("Cache Maps Music Sounds System Textures"));
        QCOMPARE(test::ListFolder(f.target), std::string());
        QVERIFY(f.dialogs->Messages().empty());
        QCOMPARE(f.form.FileList->SelectedRows().size(), size_t(3));  // the selection stays
    }

    // With no rows selected, the snapshot and the empty message list show that Install neither
    // writes nor asks anything.
    void installWithNothingSelectedDoesNothing() {
        Fixture f;
        f.Browse(f.game);
        const test::FolderSnapshot before(f.root.Path());
        QTest::mouseClick(f.form.InstallBtn, Qt::LeftButton);
        QCOMPARE(test::FolderSnapshot(f.root.Path()).DifferenceFrom(before), std::string());
        QVERIFY(f.dialogs->Messages().empty());
    }

    // The first export creates lowercase maps and system folders and asks nothing. The second
    // export goes to the same folder written with a trailing separator and asks once per existing
    // file, in list order; the queued Yes and No are used in that order.
    void exportMakesContentFoldersAndAsksTheSecondTime() {
        Fixture f;
        f.Browse(f.game);
        f.SelectAll();
        const test::FolderSnapshot cacheBefore(f.cache);
        f.Export(f.target);
        QCOMPARE(f.dialogs->FolderPrompts().back(),
                 std::string("Please select an export directory"));
        QCOMPARE(test::ListFolder(f.target), std::string("maps system"));
        QCOMPARE(test::ListFolder(f.target + "/maps"), std::string("DM-Deck16][.unr"));
        QCOMPARE(test::ListFolder(f.target + "/system"), std::string("Botpack.u"));
        QVERIFY(f.dialogs->Messages().empty());

        f.dialogs->NextAnswer(DialogButton::Yes);
        f.dialogs->NextAnswer(DialogButton::No);
        f.Export(f.target + "/");
        QCOMPARE(f.dialogs->MessageTexts(),
                 (std::vector<std::string>{"File DM-Deck16][.unr already exists, replace it?",
                                           "File Botpack.u already exists, replace it?"}));
        QVERIFY(f.dialogs->Unscripted().empty());
        QCOMPARE(test::FolderSnapshot(f.cache).DifferenceFrom(cacheBefore), std::string());
    }

    // Browsing to another game of the family: its name over the field, its own routing.
    void browseToAnotherGameNamesItAndRoutesByItsIni() {
        // The UT2004 ini sets the cache path and a Paths entry for .usx files. The index line's
        // key names the .uxx file beside it, so Install puts Pipes.usx under StaticMeshes.
        Fixture f;
        const std::string ut2004 = f.root / "UT2004";
        test::MakeFolders(ut2004 + "/StaticMeshes");
        test::WriteGameIni(ut2004 + "/System", "UT2004.ini",
                           {"CachePath=../Cache", "Paths=../StaticMeshes/*.usx"});
        test::WriteFile(ut2004 + "/Cache/cache.ini",
                        "[Cache]\r\n41DC369D43B02F6411CE75B26A5C4022-1=Pipes.usx\r\n");
        test::WriteFile(ut2004 + "/Cache/41DC369D43B02F6411CE75B26A5C4022.uxx", "mesh");
        QCOMPARE(f.form.Label1->text(), QString("Unreal Tournament Directory"));

        f.Browse(ut2004);
        QCOMPARE(f.Items(), QStringList{"Pipes.usx"});
        QCOMPARE(f.form.Label1->text(), QString("Unreal Tournament 2004 Directory"));
        // The caption is shown whole.
        QVERIFY(f.form.Label1->width() >= f.form.Label1->sizeHint().width());
        f.SelectAll();
        QTest::mouseClick(f.form.InstallBtn, Qt::LeftButton);
        QCOMPARE(test::ReadFile(ut2004 + "/StaticMeshes/Pipes.usx"), std::string("mesh"));
        QVERIFY(f.dialogs->Messages().empty());

        // Back to Unreal Tournament: its caption and routing again.
        f.Browse(f.game);
        // Browsing back restores both the Unreal Tournament caption and its three-item list.
        QCOMPARE(f.form.Label1->text(), QString("Unreal Tournament Directory"));
        QCOMPARE(f.Items(), (QStringList{"DM-Deck16][.unr", "Botpack.u", "Notes.txt"}));
    }

    // A game only its own ini describes is named after that file, which comes from the disk:
    // the caption shows what could turn, split or recolour it escaped, and never as markup.
    void theCaptionShowsAGamesOwnNameEscaped() {
        // Each ini name carries direction overrides, separators, control characters or markup. The
        // expected captions show those characters as escape text, while the markup stays literal.
        const struct {
            std::string ini;  // without ".ini"
            QString caption;
        } cases[] = {
            {"Evil\u202E\u2028Game", R"(Evil\u202e\u2028Game Directory)"},
#ifndef _WIN32  // control characters and markup in a file name: Linux's
            {"Evil\u202E\x1b[31m\nGame", R"(Evil\u202e\x1b[31m\nGame Directory)"},
            {"<i>Slanted", "<i>Slanted Directory"},
#endif
        };
        // A fresh Fixture per case keeps one game's caption and listing from leaking into the
        // next.
        for (const auto& c : cases) {
            Fixture f;
            const std::string game = f.root / "Own";
            test::WriteGameIni(game + "/System", c.ini + ".ini",
                               {"CachePath=../Cache", "CacheExt=.uxx"});
            test::WriteFile(game + "/Cache/cache.ini",
                            "[Cache]\r\n41DC369D43B02F6411CE75B26A5C4022-1=DM-Own.unr\r\n");
            test::WriteFile(game + "/Cache/41DC369D43B02F6411CE75B26A5C4022.uxx", "map");
            f.Browse(game);
            QCOMPARE(f.Items(), QStringList{"DM-Own.unr"});
            QCOMPARE(f.form.Label1->text(), c.caption);
            QCOMPARE(f.form.Label1->textFormat(), Qt::PlainText);
        }
    }

    // Two prompts in total, one from Browse and one from Export, show that Export asks for a
    // folder even with nothing selected; the folder stays empty.
    void exportAsksForAFolderEvenWithNothingSelected() {
        Fixture f;
        f.Browse(f.game);
        f.Export(f.target);
        QCOMPARE(f.dialogs->FolderPrompts().size(), size_t(2));
        QCOMPARE(test::ListFolder(f.target), std::string());
    }
};

// QTEST_MAIN supplies main and runs every private slot; the .moc include provides the meta-object
// code that Q_OBJECT needs for a class defined in a .cpp file.
QTEST_MAIN(WindowCommandsTest)
#include "window_commands_test.moc"
