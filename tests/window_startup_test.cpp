// Start-up: the game folder from the registry (a Wine prefix's on Linux) or a native install,
// and the list it fills. Every case runs twice: the window finding the game as it is shown, and
// the window handed a read started before it (and before Qt), as the program starts.
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <QApplication>
#include <QTest>
#include <filesystem>
#include <optional>

#include "tests/support/cache_snapshot.h"
#ifndef _WIN32
#include "tests/support/file_permissions.h"
#endif
#include "tests/support/fixture_game.h"
#include "tests/support/package_writer.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_folder.h"
#include "ui/main.h"

using namespace varnhold;
namespace fs = std::filesystem;

// Whether the folder field names `folder`. The field ends with a separator, which Windows' C
// runtime refuses in the file queries std::filesystem makes there, so it goes first.
static bool NamesFolder(std::string field, const std::string& folder) {
    while (field.size() > 1 && (field.back() == '/' || field.back() == '\\'))
        field.pop_back();
    return fs::equivalent(field, folder);
}

class WindowStartupTest : public QObject {
    Q_OBJECT
public:
    explicit WindowStartupTest(bool startupRead) { startupRead_ = startupRead; }

private:
    static inline bool startupRead_ = false;

    // A drive with a game folder in it, a prefix whose c: leads to the drive, and a home.
    struct Setup {
        Setup() { test::MakeFolders(home); }
        test::TempFolder root;
        std::string game = root / "drive/Games/UnrealTournament";
        std::string prefix = root / "prefix";
        std::string home = root / "home";
    };

    static QStringList Items(const TForm1& form) {
        QStringList names;
        for (int i = 0; i < form.FileList->Count(); ++i)
            names << form.FileList->Text(i);
        return names;
    }

    struct Shown {
        std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
        std::unique_ptr<TForm1> form;
    };

    // The window shown with that prefix and HOME, so nothing of the developer's own is found.
    static Shown ShowWindow(const Setup& setup) {
        test::ScopedWinePrefix scoped(setup.prefix);
        test::ScopedEnvironment home("HOME", setup.home.c_str());
        Shown shown;
        std::unique_ptr<StartupCacheRead> read;
        if (startupRead_)
            read = std::make_unique<StartupCacheRead>();
        shown.form = std::make_unique<TForm1>(shown.dialogs);
        if (read)
            shown.form->UseStartupRead(std::move(read));
        shown.form->show();
        return shown;
    }

private slots:
    // Each case starts with no game recorded, and leaves none for the next program.
    void init() { test::ClearRecordedGames(); }
    void cleanupTestCase() { test::ClearRecordedGames(); }

    // recorded: the folder as Windows shows it, on the prefix's drive C:
    void fillsTheListFromTheRegistryFolder_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("recorded");
        QTest::newRow("as installed") << R"("Folder"="C:\\Games\\UnrealTournament")"
                                      << R"(Games\UnrealTournament)";
        QTest::newRow("trailing backslash") << R"("Folder"="C:\\Games\\UnrealTournament\\")"
                                            << R"(Games\UnrealTournament)";
        QTest::newRow("other letter case") << R"("Folder"="c:\\GAMES\\unrealtournament")"
                                           << R"(GAMES\unrealtournament)";
        QTest::newRow("expandable string") << R"("Folder"=str(2):"C:\\Games\\UnrealTournament")"
                                           << R"(Games\UnrealTournament)";
    }

    void fillsTheListFromTheRegistryFolder() {
        QFETCH(QString, value);
        QFETCH(QString, recorded);
        Setup setup;
        test::MakeGameFolder(setup.game, {{"K1", "Zeta.unr", "z"},
                                          {"K2", "Gone.utx", ""},
                                          {"K3", "Alpha.u", "a"},
                                          {"K4", "", "empty name"}});
        fs::remove(setup.game + "/Cache/K2.uxx");
        test::MakeWinePrefix(setup.prefix, setup.root / "drive", value.toStdString());

        Shown shown = ShowWindow(setup);
        const TForm1& form = *shown.form;
        QCOMPARE(Items(form), (QStringList{"Zeta.unr", "Alpha.u", ""}));
        QCOMPARE(form.FileList->Data(2).CachePath, CacheDir + "K4.uxx");
        const std::string field = form.Edit1->text().toStdString();
        const std::string separator = test::SystemPath("/");
        QVERIFY(field.ends_with(separator) && !field.ends_with(separator + separator));
        QVERIFY(NamesFolder(field, setup.game));
#ifdef _WIN32  // the registry's text itself, with one backslash at its end
        QCOMPARE(field, test::FoundOnDriveC(setup.root / "drive", recorded.toStdString()));
#else
        (void)recorded;
#endif
        QCOMPARE(UTDir, field);
        QCOMPARE(CacheDir, field + test::SystemPath("Cache/"));
        QVERIFY(shown.dialogs->Messages().empty());
    }

    // Another game of the family, registered alone: found, listed and named over the field.
    void findsAnotherGameOfTheFamily() {
        Setup setup;
        const std::string ut2004 = setup.root / "drive/Games/UT2004";
        test::WriteGameIni(ut2004 + "/System", "UT2004.ini", {"CachePath=../Cache"});
        test::WriteFile(ut2004 + "/Cache/cache.ini",
                        "[Cache]\r\n41DC369D43B02F6411CE75B26A5C4022-1=DM-Rankin.ut2\r\n");
        test::WriteFile(ut2004 + "/Cache/41DC369D43B02F6411CE75B26A5C4022.uxx", "map");
        test::MakeWinePrefix(setup.prefix, setup.root / "drive", "");
        test::AddInstalledApp(setup.prefix, "UT2004", R"("Folder"="C:\\Games\\UT2004")");
        if (test::SystemWideInstallPresent())
            QSKIP("this machine has a native install in /usr/local/games/ut");

        Shown shown = ShowWindow(setup);
        QCOMPARE(Items(*shown.form), QStringList{"DM-Rankin.ut2"});
        QCOMPARE(shown.form->Label1->text(), QString("Unreal Tournament 2004 Directory"));
        QVERIFY(NamesFolder(shown.form->Edit1->text().toStdString(), ut2004));

        // With Unreal Tournament registered too, the window shows Unreal Tournament.
        test::MakeGameFolder(setup.game, {{"K1", "Zeta.unr", "z"}});
        test::AddInstalledApp(setup.prefix, "UnrealTournament",
                              R"("Folder"="C:\\Games\\UnrealTournament")");
        Shown both = ShowWindow(setup);
        QCOMPARE(Items(*both.form), QStringList{"Zeta.unr"});
        QCOMPARE(both.form->Label1->text(), QString("Unreal Tournament Directory"));
    }

    void noGameFolderLeavesTheWindowEmptyAndSilent_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("withPrefix");
        QTest::newRow("no prefix") << "" << false;
        QTest::newRow("no value") << R"("Other"="C:\\Games\\UnrealTournament")" << true;
        QTest::newRow("empty value") << R"("Folder"="")" << true;
        QTest::newRow("folder missing") << R"("Folder"="C:\\Games\\Elsewhere")" << true;
        QTest::newRow("no drive letter") << R"("Folder"="\\Games\\UnrealTournament")" << true;
        QTest::newRow("dword without data") << R"("Folder"=hex(4):)" << true;
    }

    void noGameFolderLeavesTheWindowEmptyAndSilent() {
        QFETCH(QString, value);
        QFETCH(bool, withPrefix);
        Setup setup;
        test::MakeGameFolder(setup.game, {{"K1", "Zeta.unr", "z"}});
        if (withPrefix)
            test::MakeWinePrefix(setup.prefix, setup.root / "drive", value.toStdString());

        if (test::SystemWideInstallPresent())
            QSKIP("this machine has a native install in /usr/local/games/ut");
        Shown shown = ShowWindow(setup);
        QCOMPARE(shown.form->Edit1->text(), QString());
        QCOMPARE(shown.form->FileList->Count(), 0);
        QCOMPARE(UTDir, std::string());
        QVERIFY(shown.dialogs->Messages().empty());
    }

#ifndef _WIN32  // the native Linux game, with its homes and logs
    // After the registry, a native install: the field shows the game folder, the list the
    // home's cache, and nothing in the home changes.
    void findsANativeInstall_data() {
        QTest::addColumn<int>("layout");
        QTest::newRow("the log names an unusual place, with a space") << 0;
        QTest::newRow("no log: the installer's place") << 1;
        QTest::newRow("the older port's home") << 2;
        QTest::newRow("a Wine prefix too: the registry wins") << 3;
        QTest::newRow("a home that is a link") << 4;
        QTest::newRow("a home cache and no game") << 5;
    }

    void findsANativeInstall() {
        QFETCH(int, layout);
        Setup setup;
        const std::string utpg = setup.home + "/.utpg";
        const std::string loki = setup.home + "/.loki/ut";
        const std::string unusual = setup.root / "My Games/UT 469";
        const std::string installer = setup.home + "/.local/share/OldUnreal/UnrealTournament";
        test::MakeFolders(unusual + "/System");
        test::MakeGameFolder(utpg, {{"H1", "DM-Home.unr", "h"}, { "H2", "Home.u", "u" }}, false);
        std::string game;  // the field's text, "" for none
        std::string cache = utpg + "/Cache/";
        QStringList items = {"DM-Home.unr", "Home.u"};
        switch (layout) {
            case 0:
                test::WriteNativeLog(utpg, unusual);
                game = test::CanonicalFolder(unusual);
                break;
            case 1:
                test::MakeFolders(installer + "/System");
                game = installer + "/";
                break;
            case 2:
                fs::remove_all(utpg);
                test::MakeGameFolder(loki, {{ "L1", "CTF-Old.unr", "o" }}, false);
                test::WriteNativeLog(loki, unusual);
                game = test::CanonicalFolder(unusual);
                cache = loki + "/Cache/";
                items = QStringList{"CTF-Old.unr"};
                break;
            case 3:
                test::WriteNativeLog(utpg, unusual);
                test::MakeGameFolder(setup.game, {{ "W1", "DM-Wine.unr", "w" }});
                test::MakeWinePrefix(setup.prefix, setup.root / "drive",
                                     R"("Folder"="C:\\Games\\UnrealTournament")");
                game = test::CanonicalFolder(setup.game);
                cache = game + "Cache/";
                items = QStringList{"DM-Wine.unr"};
                break;
            case 4:
                test::MakeFolders(installer + "/System");
                fs::rename(setup.home, setup.root / "real-home");
                fs::create_directory_symlink(setup.root / "real-home", setup.home);
                game = installer + "/";
                break;
            case 5:
                if (test::SystemWideInstallPresent())
                    QSKIP("this machine has a native install in /usr/local/games/ut");
                items.clear();
                break;
        }
        const test::FolderSnapshot homeBefore(setup.root / "home/");

        Shown shown = ShowWindow(setup);
        const TForm1& form = *shown.form;
        QCOMPARE(form.Edit1->text().toStdString(), game);
        QCOMPARE(UTDir, game);
        QCOMPARE(CacheDir, game.empty() ? std::string() : cache);
        QCOMPARE(Items(form), items);
        if (!items.isEmpty())
            QVERIFY(form.FileList->Data(0).CachePath.starts_with(cache));
        QVERIFY(shown.dialogs->Messages().empty());
        QCOMPARE(test::FolderSnapshot(setup.root / "home/").DifferenceFrom(homeBefore),
                 std::string());
    }
#endif

    // The game recorded in the registry's 32-bit view, as its installer writes it, and the
    // keyboard alone installs a selection: Tab to the list, the arrows pick, Alt+I installs.
    void theKeyboardAloneInstallsASelection() {
        Setup setup;
        // Sound packages: nothing is asked about them before they are copied.
        std::vector<test::CachedFile> files;
        for (const char* name : {"DM-Deck.unr", "Skins.utx", "Song.umx", "Mod.u"}) {
            const test::TestPackage package = test::PackageNeeding(name, {});
            files.push_back({test::KeyOf(package.guid), name, test::WritePackage(package).bytes});
        }
        test::MakeGameFolder(setup.game, files);
        test::MakeWinePrefix(setup.prefix, setup.root / "drive", "");
        test::AddInstalledApp(setup.prefix, "UnrealTournament",
                              R"("Folder"="C:\\Games\\UnrealTournament")");
        Shown shown = ShowWindow(setup);
        TForm1& form = *shown.form;
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QVERIFY(NamesFolder(form.Edit1->text().toStdString(), setup.game));
#ifdef _WIN32  // the folder as recorded, with one backslash at its end
        QCOMPARE(form.Edit1->text().toStdString(),
                 test::FoundOnDriveC(setup.root / "drive", "Games\\UnrealTournament"));
#endif
        QCOMPARE(form.FileList->Count(), 4);

        // Edit1 has the focus; the list is fourth after it in tab order.
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.FileList));
        QTest::keyClick(form.FileList, Qt::Key_Down);
        QTest::keyClick(form.FileList, Qt::Key_Down, Qt::ShiftModifier);
        QStringList selected;
        for (const int row : form.FileList->SelectedRows())
            selected << form.FileList->Text(row);
        QCOMPARE(selected.size(), 2);
        QTest::keyClick(form.FileList, Qt::Key_I, Qt::AltModifier);

        // The mnemonic presses the button as a click does: shown pressed a moment, then clicked.
        const std::pair<QString, std::string> places[] = {{"DM-Deck.unr", "/Maps/DM-Deck.unr"},
                                                          {"Skins.utx", "/Textures/Skins.utx"},
                                                          {"Song.umx", "/Music/Song.umx"},
                                                          {"Mod.u", "/System/Mod.u"}};
        const auto there = [&](const std::string& place) {
            std::error_code error;
            return fs::exists(test::SystemPath(setup.game + place), error);
        };
        const auto selectedThere = [&] {
            for (const auto& [name, place] : places) {
                if (selected.contains(name) && !there(place))
                    return false;
            }
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(selectedThere(), 5000);
        for (const auto& [name, place] : places)
            QVERIFY2(there(place) == selected.contains(name), qPrintable(name));
        QVERIFY(shown.dialogs->Messages().empty());
    }

    void gameFolderWithoutIndexShowsAnEmptyList() {
        Setup setup;
        test::MakeFolders(setup.game + "/Maps");
        test::MakeWinePrefix(setup.prefix, setup.root / "drive",
                             R"("Folder"="C:\\Games\\UnrealTournament")");
        Shown shown = ShowWindow(setup);
        QVERIFY(!shown.form->Edit1->text().isEmpty());
        QCOMPARE(shown.form->FileList->Count(), 0);
        QVERIFY(shown.dialogs->Messages().empty());
    }

    // An empty list says why it is empty and what to do, in grey inside the list; a list with
    // items says nothing over them.
    void anEmptyListSaysWhy_data() {
        QTest::addColumn<QString>("found");
        QTest::addColumn<QString>("text");
        QTest::newRow("no game found")
            << "nothing"
            << "No game found. Press Browse... and choose the game's folder, the one that holds "
               "System.";
        QTest::newRow("a folder with no game")
            << "folder"
            << "No game in this folder. Press Browse... and choose the game's folder, the one "
               "that holds System.";
        QTest::newRow("a game with an empty cache")
            << "empty"
            << "This game has no cached files yet: play on a server and they appear here.";
        QTest::newRow("a game without an index")
            << "no index"
            << "This game has no cached files yet: play on a server and they appear here.";
        QTest::newRow("a game with cached files") << "files"
                                                  << "";
    }

    void anEmptyListSaysWhy() {
        QFETCH(QString, found);
        QFETCH(QString, text);
        Setup setup;
        if (found == "folder")
            test::MakeFolders(setup.game + "/Maps");
        if (found == "empty" || found == "no index")
            test::MakeGameFolder(setup.game, {});
        if (found == "no index")
            fs::remove(setup.game + "/Cache/cache.ini");
        if (found == "files")
            test::MakeGameFolder(setup.game, {{"K1", "Zeta.unr", "z"}});
        if (found != "nothing") {
            test::MakeWinePrefix(setup.prefix, setup.root / "drive",
                                 R"("Folder"="C:\\Games\\UnrealTournament")");
        } else if (test::SystemWideInstallPresent()) {
            QSKIP("this machine has a native install in /usr/local/games/ut");
        }
        Shown shown = ShowWindow(setup);
        // The folders are watched only after the window is up, so the watch costs its start
        // nothing; then for as long as a game is listed.
        QVERIFY(!shown.form->WatchingGame());
        QVERIFY(QTest::qWaitForWindowExposed(shown.form.get()));
        QTRY_COMPARE(shown.form->WatchingGame(), found != "nothing");
        TFileList* list = shown.form->FileList;
        if (found != "files")
            QCOMPARE(list->EmptyText(), text);
        QVERIFY(shown.dialogs->Messages().empty());  // the message boxes stay as they were

        // Drawn in grey inside the list: ink where the text stands, none of it as dark as an
        // item's own text; nothing below the items of a list that has some.
        const QImage drawn = list->viewport()->grab().toImage();
        const int base = list->palette().color(QPalette::Base).lightness();
        const int top = list->Count() > 0 ? list->ItemRect(list->Count() - 1).bottom() + 2 : 0;
        int inked = 0;
        int darkest = 255;
        for (int y = top; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor pixel = drawn.pixelColor(x, y);
                if (std::abs(pixel.lightness() - base) > 40) {
                    ++inked;
                    darkest = std::min(darkest, pixel.lightness());
                }
            }
        }
        if (found == "files") {
            QCOMPARE(inked, 0);
        } else {
            QVERIFY(inked > 100);
            QVERIFY2(darkest >= 80, qPrintable(QString::number(darkest)));
        }
    }

    // An index that is there but cannot be read is told once, in the error box, as the window
    // tells other read errors; a missing one keeps the window silent (above).
    void anIndexThatCannotBeReadIsShownOnce_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder in its place") << "folder"
                                               << "not a regular file";
#ifndef _WIN32  // a named pipe in a folder, and permission bits: Linux's
        QTest::newRow("a named pipe in its place") << "pipe"
                                                   << "not a regular file";
        QTest::newRow("not readable") << "locked"
                                      << "Permission denied";
#endif
    }

    void anIndexThatCannotBeReadIsShownOnce() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        Setup setup;
        test::MakeGameFolder(setup.game, {{"K1", "Zeta.unr", "z"}});
        const std::string index = setup.game + "/Cache/cache.ini";
#ifdef _WIN32
        fs::remove(index);
        test::MakeFolders(index);
#else
        std::optional<test::ScopedFilePermissions> permissions;
        if (kind == "locked") {
            QCOMPARE(::chmod(index.c_str(), 0), 0);
            permissions.emplace();
            if (!permissions->Unenforced().empty())
                QSKIP(permissions->Unenforced().c_str());
        } else {
            fs::remove(index);
            if (kind == "folder")
                test::MakeFolders(index);
            else
                QCOMPARE(::mkfifo(index.c_str(), 0600), 0);
        }
#endif
        test::MakeWinePrefix(setup.prefix, setup.root / "drive",
                             R"("Folder"="C:\\Games\\UnrealTournament")");

        Shown shown = ShowWindow(setup);
#ifndef _WIN32
        permissions.reset();
#endif
        QCOMPARE(
            shown.dialogs->MessageTexts(),
            std::vector<std::string>{"cannot read " + UTDir + test::SystemPath("Cache/cache.ini") +
                                     ": " + reason.toStdString() + "."});
        const MessageRequest& box = shown.dialogs->Messages()[0];
        QCOMPARE(box.title, std::string("Varnhold"));
        QVERIFY(box.kind == MessageKind::Error);
        QCOMPARE(shown.form->FileList->Count(), 0);
        QVERIFY(NamesFolder(shown.form->Edit1->text().toStdString(), setup.game));
    }

    void aValueOfAnotherTypeShowsTheErrorBox() {
        Setup setup;
        test::MakeGameFolder(setup.game, {{"K1", "Zeta.unr", "z"}});
        test::MakeWinePrefix(setup.prefix, setup.root / "drive", R"("Folder"=dword:00000001)");
        Shown shown = ShowWindow(setup);
        QVERIFY(shown.form->isVisible());
        QCOMPARE(shown.dialogs->Messages().size(), size_t(1));
        const MessageRequest& box = shown.dialogs->Messages()[0];
        QCOMPARE(box.title, std::string("Varnhold"));
        QCOMPARE(box.text, std::string("Invalid data type for 'Folder'"));  // no full stop
        QVERIFY(box.kind == MessageKind::Error);
        QVERIFY(box.buttons == std::vector<DialogButton>{DialogButton::Ok});
        QCOMPARE(shown.form->FileList->Count(), 0);
        QCOMPARE(shown.form->Edit1->text(), QString());
    }

    // Whatever the index holds, the window opens and lists what it can.
    void oddIndexesStillOpenTheWindow_data() {
        QTest::addColumn<QByteArray>("index");
        QTest::addColumn<int>("items");
        QByteArray garbage;
        for (unsigned i = 0; i < (1u << 20); ++i)
            garbage += char((i * 7919u) % 251);
        QTest::newRow("binary") << garbage << 0;
        QTest::newRow("ten megabyte name")
            << QByteArray("[Cache]\nK1=") + QByteArray(10 << 20, 'n') + ".unr\nK2=Short.u\n"
            << 2;
        QTest::newRow("utf-16 without text") << QByteArray("\xFF\xFE\0\xD8\0\xD8", 6) << 0;
    }

    void oddIndexesStillOpenTheWindow() {
        QFETCH(QByteArray, index);
        QFETCH(int, items);
        Setup setup;
        test::MakeGameFolder(setup.game, {{"K1", "x", "1"}, {"K2", "y", "2"}});
        test::WriteFile(setup.game + "/Cache/cache.ini", index.toStdString());
        test::MakeWinePrefix(setup.prefix, setup.root / "drive",
                             R"("Folder"="C:\\Games\\UnrealTournament")");
        Shown shown = ShowWindow(setup);
        QVERIFY(QTest::qWaitForWindowExposed(shown.form.get()));
        QCOMPARE(shown.form->FileList->Count(), items);
        shown.form->FileList->viewport()->grab();  // and it can be drawn
        QVERIFY(shown.dialogs->Messages().empty());
    }

    void reloadingReplacesEveryItem() {
        test::TempFolder root;
        const std::string first =
            test::MakeGameFolder(root / "one", {{"A", "A.unr", "a"}, {"B", "B.unr", "b"}});
        const std::string second = test::MakeGameFolder(root / "two", {{"C", "C.unr", "c"}});
        TForm1 form(std::make_shared<ScriptedDialogs>());
        CacheDir = first;
        form.LoadCacheIndex(first + "cache.ini");
        QCOMPARE(Items(form), (QStringList{"A.unr", "B.unr"}));
        form.FileList->SetSelected(1, true);
        CacheDir = second;
        form.LoadCacheIndex(second + "cache.ini");
        QCOMPARE(Items(form), QStringList{"C.unr"});
        QVERIFY(form.FileList->SelectedRows().empty());
        QCOMPARE(form.FileList->Data(0).CachePath, second + "C.uxx");
        form.LoadCacheIndex(root / "missing/cache.ini");
        QCOMPARE(form.FileList->Count(), 0);
    }

    // Every item gives back its stored file's path exactly, whatever form the name has.
    void storedPathsComeBackExactly() {
        test::TempFolder root;
        const std::vector<std::string> keys{
            "0123456789ABCDEF0123456789ABCDEF", "00112233445566778899aabbccddeeff",
            "0123456789ABCDEF0123456789ABCDE", "K4", "FEDCBA9876543210FEDCBA9876543210"};
        std::vector<test::CachedFile> files;
        for (const std::string& key : keys)
            files.push_back({key, key + ".unr", key});
        const std::string cache = test::MakeGameFolder(root / "game", files);
        // The last one is stored as the game on another system may leave it: in other case.
        fs::rename(cache + keys[4] + ".uxx", cache + keys[4] + ".UXX");
        TForm1 form(std::make_shared<ScriptedDialogs>());
        CacheDir = cache;
        form.LoadCacheIndex(cache + "cache.ini");
        QCOMPARE(form.FileList->Count(), 5);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(form.FileList->Data(i).CachePath, cache + keys[i] + ".uxx");
#ifdef _WIN32  // the file system finds the name in any case; the path keeps the index's
        QCOMPARE(QString::fromStdString(form.FileList->Data(4).CachePath).toLower(),
                 QString::fromStdString(cache + keys[4] + ".uxx").toLower());
#else
        QCOMPARE(form.FileList->Data(4).CachePath, cache + keys[4] + ".UXX");
#endif
        // An item appended on its own keeps the path it was given.
        form.FileList->Append("Extra.unr", {"/elsewhere/0123456789ABCDEF0123456789ABCDEF.uxx"});
        QCOMPARE(form.FileList->Data(5).CachePath,
                 std::string("/elsewhere/0123456789ABCDEF0123456789ABCDEF.uxx"));
        QCOMPARE(form.FileList->Text(5), QString("Extra.unr"));
    }
};

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    int failed = 0;
    for (const bool startupRead : {false, true}) {
        WindowStartupTest test(startupRead);
        failed += QTest::qExec(&test, argc, argv);
    }
    return failed;
}
#include "window_startup_test.moc"
