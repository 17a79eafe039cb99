// The window on Windows: the game folder comes from the registry's 32-bit view and shows as
// recorded (C:\...\), and the keyboard alone installs a selection.
#include <windows.h>

#include <QApplication>
#include <QTest>
#include <memory>
#include <string>

#include "tests/support/fixture_game.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_folder.h"
#include "ui/main.h"

using namespace varnhold;

namespace {

// The key sits under HKEY_LOCAL_MACHINE and is always written through the 32-bit view, which
// 64-bit Windows redirects below WOW6432Node, so the window must read that same view to find it.
const wchar_t* const kGameKey = L"Software\\Unreal Technology\\Installed Apps\\UnrealTournament";

std::wstring Wide(const std::string& utf8) {
    return QString::fromStdString(utf8).toStdWString();
}

// Writes "Folder" in the 32-bit view, where the game's installer puts it.
void SetGameFolder(const std::string& folder) {
    HKEY key = nullptr;
    // Opens the key or creates it with any missing parents; KEY_WOW64_32KEY selects the 32-bit
    // view whatever the bitness of the test program.
    QCOMPARE(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kGameKey, 0, nullptr, 0,
                               KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key, nullptr),
             LONG{ERROR_SUCCESS});
    // The byte count includes the terminating null, as REG_SZ data should, so a folder of 10
    // characters is stored as (10 + 1) * 2 = 22 bytes.
    const std::wstring text = Wide(folder);
    ::RegSetValueExW(key, L"Folder", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
}

}  // namespace

class WindowWindowsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test slot, so games recorded by one test do not show up in the next.
    void cleanup() { test::ClearRecordedGames(); }

    void showsTheRegistrysFolderAndInstallsByKeyboard() {
        test::TempFolder game;  // a Windows path ending in "\"
        test::WriteFile(game / "Cache\\cache.ini",
                        "[Cache]\r\nK1=DM-Deck.unr\r\nK2=Skins.utx\r\nK3=Song.umx\r\nK4=Mod.u\r\n");
        for (const char* key : {"K1", "K2", "K3", "K4"})
            test::WriteFile(game / (std::string("Cache\\") + key + ".uxx"), key);
        for (const char* folder : {"Maps", "Textures", "Music", "System"})
            test::MakeFolders(game / folder);
        // The registry gets the folder without its trailing backslash, and the check below expects
        // the window to show it with one, so a stored C:\T\g comes back as C:\T\g\.
        SetGameFolder(game.Path().substr(0, game.Path().size() - 1));

        auto dialogs = std::make_shared<ScriptedDialogs>();
        TForm1 form(dialogs);
        form.show();
        // Activating the window and waiting for it makes the key clicks from QTest reach this
        // window's focus widget.
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(form.Edit1->text(), QString::fromStdString(game.Path()));
        QCOMPARE(form.FileList->Count(), 4);

        // Edit1 has the focus; the list is fourth after it in tab order.
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.FileList));
        // Down moves the current row and Shift+Down extends the selection by one, so two rows end
        // up selected; which two is read back below rather than assumed.
        QTest::keyClick(form.FileList, Qt::Key_Down);
        QTest::keyClick(form.FileList, Qt::Key_Down, Qt::ShiftModifier);
        QStringList selected;
        for (const int row : form.FileList->SelectedRows())
            selected << form.FileList->Text(row);
        QCOMPARE(selected.size(), 2);
        QTest::keyClick(form.FileList, Qt::Key_I, Qt::AltModifier);

        // The mnemonic presses the button as a click does: shown pressed a moment, then clicked.
        const std::pair<QString, std::string> places[] = {{"DM-Deck.unr", "Maps\\DM-Deck.unr"},
                                                          {"Skins.utx", "Textures\\Skins.utx"},
                                                          {"Song.umx", "Music\\Song.umx"},
                                                          {"Mod.u", "System\\Mod.u"}};
        const auto there = [&](const std::string& place) {
            return ::GetFileAttributesW(Wide(game / place).c_str()) != INVALID_FILE_ATTRIBUTES;
        };
        const auto selectedThere = [&] {
            for (const auto& [name, place] : places) {
                if (selected.contains(name) && !there(place))
                    return false;
            }
            return true;
        };
        // The click lands only after the button has shown pressed, so this polls for up to 5000 ms
        // until every selected file has reached its folder.
        QTRY_VERIFY_WITH_TIMEOUT(selectedThere(), 5000);
        // Then exactly the selected files exist, and the two left unselected must not have been
        // installed.
        for (const auto& [name, place] : places)
            QVERIFY2(there(place) == selected.contains(name), qPrintable(name));
        QVERIFY(dialogs->Messages().empty());
    }

    // As the program starts: the cache read begun before the window, which takes what it found.
    void theStartupReadShowsTheSameFolderAndList() {
        test::TempFolder game;
        // Gone.utx has no stored K2.uxx, so only one row is expected.
        test::WriteFile(game / "Cache\\cache.ini", "[Cache]\r\nK1=DM-Deck.unr\r\nK2=Gone.utx\r\n");
        test::WriteFile(game / "Cache\\K1.uxx", "K1");
        // Unlike the first test, the registry here holds the path with its trailing backslash, and
        // the edit shows it unchanged.
        SetGameFolder(game.Path());
        auto read = std::make_unique<StartupCacheRead>();
        TForm1 form(std::make_shared<ScriptedDialogs>());
        // The read is created before the form and handed over before show, as at program start.
        form.UseStartupRead(std::move(read));
        form.show();
        QCOMPARE(form.Edit1->text(), QString::fromStdString(game.Path()));
        QCOMPARE(form.FileList->Count(), 1);
        QCOMPARE(form.FileList->Text(0), QString("DM-Deck.unr"));
        QCOMPARE(form.FileList->Data(0).CachePath, game / "Cache\\K1.uxx");
    }
};

// Defines main and creates the QApplication; the .moc include below supplies the meta-object code
// that Q_OBJECT needs for a class defined in this file.
QTEST_MAIN(WindowWindowsTest)
#include "window_windows_test.moc"
