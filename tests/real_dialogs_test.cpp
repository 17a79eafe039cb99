// The real Qt dialogs, found as the active modal window and answered the way a user would.
#ifdef _WIN32
#include <windows.h>
#endif

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/dialogs/qt_dialogs.h"
#include "platform/dialogs/qt_folder_picker.h"
#include "tests/support/fixture_game.h"
#include "tests/support/package_writer.h"
#include "tests/support/temp_folder.h"
#include "ui/main.h"

using namespace varnhold;

namespace {

// Waits for a modal dialog of type T to open, then hands it to `answer`.
template <typename T>
void WhenModalOpens(std::function<void(T*)> answer) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            answer(dialog);
        }
    });
    poll->start(10);
}

// Chooses a folder in the open folder picker as a user does: the folder in the tree, then OK.
void Choose(FolderPicker* picker, const std::string& folder) {
    auto* tree = picker->findChild<QTreeView*>();
    auto* folders = qobject_cast<QFileSystemModel*>(tree->model());
    const QModelIndex index = folders->index(QString::fromStdString(folder));
    tree->scrollTo(index);
    tree->setCurrentIndex(index);
    picker->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

// The progress dialog on screen, if any.
QProgressDialog* ShownProgress() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QProgressDialog*>(widget);
        if (dialog != nullptr && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// True while no settings of Qt's are kept: on Linux this run's settings folder, set before
// anything reads it (see main), is empty; Windows keeps them in the user's registry.
bool NoSettingsKept() {
#ifdef _WIN32
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\QtProject", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return true;
    ::RegCloseKey(key);
    return false;
#else
    return std::filesystem::is_empty(std::getenv("XDG_CONFIG_HOME"));
#endif
}

QStringList ButtonTexts(QMessageBox* box) {
    QStringList texts;
    for (QAbstractButton* button : box->buttons())
        texts << button->text();
    texts.sort();
    return texts;
}

}  // namespace

class RealDialogsTest : public QObject {
    Q_OBJECT

private slots:
    // No game recorded is left for the next case or program.
    void cleanup() { test::ClearRecordedGames(); }

    void theReplaceQuestion() {
        QWidget owner;
        QtDialogs dialogs(&owner);
        QString title, text;
        QMessageBox::Icon icon{};
        QStringList buttons;
        QString preferred;
        WhenModalOpens<QMessageBox>([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = ButtonTexts(box);
            preferred = box->defaultButton()->text();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        const bool replace = Confirm(dialogs, "File DM-Deck.unr already exists, replace it?");
        QVERIFY(!replace);  // Escape answers No
        QCOMPARE(title, QString("Confirm"));
        QCOMPARE(text, QString("File DM-Deck.unr already exists, replace it?"));
        QCOMPARE(icon, QMessageBox::Question);
        QCOMPARE(buttons, (QStringList{"&No", "&Yes"}));
        QCOMPARE(preferred, QString("&Yes"));

        WhenModalOpens<QMessageBox>([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
        QVERIFY(Confirm(dialogs, "Replace?"));  // Enter takes the default, Yes
    }

    // A file of a run with more to come: five answers, Yes the default, Escape Cancel, and the
    // added words under the question's own; the run's last file: Yes and No, Escape No.
    void theReplaceQuestionOfARun() {
        QWidget owner;
        QtDialogs dialogs(&owner);
        QString text, informative, preferred;
        QStringList buttons;
        WhenModalOpens<QMessageBox>([&](QMessageBox* box) {
            text = box->text();
            informative = box->informativeText();
            buttons = ButtonTexts(box);
            preferred = box->defaultButton()->text();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        const std::string question = "File A.unr already exists, replace it?";
        const std::string details = "The file in /games/ut/Maps/ is another version.";
        QCOMPARE(AskOfOneInRun(dialogs, question, details, true), DialogButton::Cancel);
        QCOMPARE(text, QString::fromStdString(question));
        QCOMPARE(informative, QString::fromStdString(details));
        QCOMPARE(buttons, (QStringList{"&No", "&Yes", "Cancel", "N&o to All", "Yes to &All"}));
        QCOMPARE(preferred, QString("&Yes"));

        const std::pair<QMessageBox::StandardButton, DialogButton> answers[] = {
            {QMessageBox::YesToAll, DialogButton::YesToAll},
            {QMessageBox::NoToAll, DialogButton::NoToAll},
            {QMessageBox::No, DialogButton::No}};
        for (const auto& answer : answers) {
            const QMessageBox::StandardButton clicked = answer.first;
            WhenModalOpens<QMessageBox>(
                [clicked](QMessageBox* box) { box->button(clicked)->click(); });
            QCOMPARE(AskOfOneInRun(dialogs, question, details, true), answer.second);
        }
        WhenModalOpens<QMessageBox>([&](QMessageBox* box) {
            buttons = ButtonTexts(box);
            QTest::keyClick(box, Qt::Key_Escape);
        });
        QCOMPARE(AskOfOneInRun(dialogs, question, details, false), DialogButton::No);
        QCOMPARE(buttons, (QStringList{"&No", "&Yes"}));
    }

    void theInformationAndErrorBoxes() {
        QWidget owner;
        QtDialogs dialogs(&owner);
        QString seen;
        WhenModalOpens<QMessageBox>([&](QMessageBox* box) {
            seen = box->windowTitle() + "|" + box->text() + "|" + ButtonTexts(box).join(",") + "|" +
                   QString::number(box->icon());
            box->button(QMessageBox::Ok)->click();
        });
        ShowInformation(dialogs, "You do not have any cached files on your system.");
        QCOMPARE(seen, QString("Information|You do not have any cached files on your system.|OK|%1")
                           .arg(int(QMessageBox::Information)));

        WhenModalOpens<QMessageBox>([&](QMessageBox* box) {
            seen = box->windowTitle() + "|" + box->text() + "|" + QString::number(box->icon());
            QTest::keyClick(box, Qt::Key_Escape);
        });
        ShowError(dialogs, "Some files could not be copied:\n<b>x</b>.unr: the disk is full");
        QCOMPARE(
            seen,
            QString("Varnhold|Some files could not be copied:\n<b>x</b>.unr: the disk is full|%1")
                .arg(int(QMessageBox::Critical)));
    }

    void theFolderPicker() {
        test::TempFolder root;
        test::MakeFolders(root / "Games/UT");
        QWidget owner;
        QtDialogs dialogs(&owner);
        QString title, prompt;
        bool okAtFirst = true;
        WhenModalOpens<FolderPicker>([&](FolderPicker* picker) {
            title = picker->windowTitle();
            prompt = picker->findChild<QLabel*>()->text();
            okAtFirst =
                picker->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled();
            Choose(picker, root / "Games/UT");
        });
        const auto chosen = dialogs.SelectFolder("Please select an export directory");
        QCOMPARE(title, QString("Please select an export directory"));
        QCOMPARE(prompt, QString("Please select an export directory"));
        QVERIFY(!okAtFirst);  // no folder is chosen before the user chooses one
        QVERIFY(chosen.has_value());
        QCOMPARE(*chosen, root / "Games/UT");

        WhenModalOpens<FolderPicker>([](FolderPicker* picker) { picker->reject(); });
        QVERIFY(!dialogs.SelectFolder("Please select an export directory").has_value());
    }

    // The picker offers folders only, hidden ones too (a Wine prefix is hidden).
    void thePickerListsFoldersOnly() {
        test::TempFolder root;
        test::MakeFolders(root / "game/.wine");
        test::WriteFile(root / "game/readme.txt", "a file");
        QWidget owner;
        QtDialogs dialogs(&owner);
        QStringList shown;
        WhenModalOpens<FolderPicker>([&](FolderPicker* picker) {
            auto* folders =
                qobject_cast<QFileSystemModel*>(picker->findChild<QTreeView*>()->model());
            const QModelIndex game = folders->index(QString::fromStdString(root / "game"));
            folders->fetchMore(game);
            QTRY_COMPARE(folders->rowCount(game), 1);
            shown << folders->index(0, 0, game).data().toString();
            picker->reject();
        });
        dialogs.SelectFolder("Please select your Unreal Tournament directory");
        QCOMPARE(shown, QStringList{".wine"});
    }

    // Browse and Export leave no settings behind, and each picker opens as the first did:
    // nothing chosen, whatever the last one was left at.
    void thePickersKeepNothing() {
        test::TempFolder root;
        test::MakeFolders(root / "one");
        QWidget owner;
        QtDialogs dialogs(&owner);
        WhenModalOpens<FolderPicker>([&](FolderPicker* picker) { Choose(picker, root / "one"); });
        QCOMPARE(dialogs.SelectFolder("Please select an export directory").value_or(""),
                 root / "one");
        QString chosenAtOpen = "not looked at";
        WhenModalOpens<FolderPicker>([&](FolderPicker* picker) {
            chosenAtOpen = picker->ChosenFolder();
            picker->reject();
        });
        QVERIFY(!dialogs.SelectFolder("Please select an export directory").has_value());
        QCOMPARE(chosenAtOpen, QString());
        QVERIFY(NoSettingsKept());
    }

    // The file to save is a folder of the same tree and a name in the field below it, offered
    // as suggested; a name that leads into another folder is not taken, and nothing is kept.
    void theSaveFilePicker() {
        test::TempFolder root;
        test::MakeFolders(root / "pictures");
        QWidget owner;
        QtDialogs dialogs(&owner);
        QString offered;
        WhenModalOpens<FolderPicker>([&](FolderPicker* picker) {
            offered = picker->findChild<QLineEdit*>()->text();
            Choose(picker, root / "pictures");
        });
        QCOMPARE(dialogs.SelectSaveFile("Save Picture", "DM-Deck.png").value_or(""),
                 root / "pictures/DM-Deck.png");
        QCOMPARE(offered, QString("DM-Deck.png"));

        bool okForAName = false;
        bool okForAPath = true;
        WhenModalOpens<FolderPicker>([&](FolderPicker* picker) {
            auto* tree = picker->findChild<QTreeView*>();
            auto* folders = qobject_cast<QFileSystemModel*>(tree->model());
            tree->setCurrentIndex(folders->index(QString::fromStdString(root / "pictures")));
            QPushButton* ok = picker->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            okForAName = ok->isEnabled();
            picker->findChild<QLineEdit*>()->setText("../elsewhere.png");
            okForAPath = ok->isEnabled();
            picker->reject();
        });
        QVERIFY(!dialogs.SelectSaveFile("Save Picture", "DM-Deck.png").has_value());
        QVERIFY(okForAName);
        QVERIFY(!okForAPath);
        QVERIFY(NoSettingsKept());
    }

    // Whatever the window's place, every box stands in the centre of the screen.
    void boxesStandInTheCentreOfTheScreen_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("information") << int(MessageKind::Information);
        QTest::newRow("question") << int(MessageKind::Question);
        QTest::newRow("error") << int(MessageKind::Error);
    }

    void boxesStandInTheCentreOfTheScreen() {
        QFETCH(int, kind);
        QWidget owner;
        owner.setGeometry(10, 10, 292, 352);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        QtDialogs dialogs(&owner);
        QPoint centre;
        WhenModalOpens<QMessageBox>([&](QMessageBox* box) {
            centre = box->frameGeometry().center();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        if (MessageKind(kind) == MessageKind::Question)
            Confirm(dialogs, "File A.unr already exists, replace it?");
        else if (MessageKind(kind) == MessageKind::Error)
            ShowError(dialogs, "Some files could not be copied:\nA.unr: the disk is full");
        else
            ShowInformation(dialogs, "You do not have any cached files on your system.");
        const QPoint screenCentre = owner.screen()->availableGeometry().center();
        QVERIFY2((centre - screenCentre).manhattanLength() <= 2,
                 qPrintable(QString("box centre %1,%2").arg(centre.x()).arg(centre.y())));
    }

    // The error box of the start-up, shown before the window is placed, stands there too.
    void theStartUpErrorBoxStandsInTheCentreOfTheScreen() {
        test::TempFolder root;
        test::MakeGameFolder(root / "drive/Games/UT", {{"K1", "A.unr", "a"}});
        test::MakeWinePrefix(root / "prefix", root / "drive", R"("Folder"=dword:00000001)");
        test::ScopedWinePrefix scoped(root / "prefix");
        QString text;
        QPoint centre;
        WhenModalOpens<QMessageBox>([&](QMessageBox* box) {
            text = box->text();
            centre = box->frameGeometry().center();
            box->button(QMessageBox::Ok)->click();
        });
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(text, QString("Invalid data type for 'Folder'"));
        const QPoint screenCentre = form.screen()->availableGeometry().center();
        QVERIFY2((centre - screenCentre).manhattanLength() <= 2,
                 qPrintable(QString("box centre %1,%2").arg(centre.x()).arg(centre.y())));
    }

    // However many failures and however long their names, the one error box fits on the screen
    // with its OK button, and its details hold every failure whole.
    void theFailureReportFitsOnTheScreen_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("nameLength");
        QTest::newRow("one") << 1 << 12;
        QTest::newRow("ten") << 10 << 12;
        QTest::newRow("eleven") << 11 << 12;
        QTest::newRow("eighty") << 80 << 12;
        QTest::newRow("twenty thousand") << 20000 << 12;
        QTest::newRow("long names") << 3 << 100000;
    }

    void theFailureReportFitsOnTheScreen() {
        QFETCH(int, count);
        QFETCH(int, nameLength);
        std::vector<std::string> lines;
        for (int i = 0; i < count; ++i) {
            lines.push_back(std::to_string(i) + std::string(static_cast<size_t>(nameLength), 'n') +
                            ".unr: the stored file is missing");
        }
        QWidget owner;
        QtDialogs dialogs(&owner);
        QRect frame, ok;
        QString details, text;
        WhenModalOpens<QMessageBox>([&](QMessageBox* box) {
            frame = box->frameGeometry();
            QAbstractButton* button = box->button(QMessageBox::Ok);
            ok = QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
            text = box->text();
            details = box->detailedText();
            button->click();
        });
        ShowFailures(dialogs, "Some files could not be copied:", lines);
        const QRect screen = owner.screen()->availableGeometry();
        QVERIFY2(screen.contains(frame), qPrintable(QString("box %1 x %2 at %3,%4")
                                                        .arg(frame.width())
                                                        .arg(frame.height())
                                                        .arg(frame.x())
                                                        .arg(frame.y())));
        QVERIFY(screen.contains(ok));
        QVERIFY(text.startsWith("Some files could not be copied:\n0"));
        if (count > 10 || nameLength > 100) {
            QStringList all;
            for (const std::string& line : lines)
                all << QString::fromStdString(line);
            QCOMPARE(details, all.join('\n'));
        } else {
            QCOMPARE(details, QString());
        }
    }

    // The time a question is up does not count toward the progress dialog's second, and the
    // progress dialog is never on screen together with a question.
    void theProgressDialogStaysOutOfTheQuestionsWay() {
        QWidget owner;
        QtDialogs dialogs(&owner);
        const auto progress = dialogs.StartProgress("Varnhold", 4);
        QVERIFY(progress->Step("Copying A.unr (1 of 4)", 0));
        WhenModalOpens<QMessageBox>([](QMessageBox* box) {
            QTimer::singleShot(1200, box, [box] { box->button(QMessageBox::No)->click(); });
        });
        Confirm(dialogs, "File A.unr already exists, replace it?");
        QVERIFY(progress->Step("Copying B.unr (2 of 4)", 1));
        QVERIFY(ShownProgress() == nullptr);  // the question's 1.2 s did not count

        QTest::qWait(1100);
        QVERIFY(progress->Step("Copying C.unr (3 of 4)", 2));
        QVERIFY(ShownProgress() != nullptr);
        bool progressShownWithQuestion = true;
        WhenModalOpens<QMessageBox>([&](QMessageBox* box) {
            progressShownWithQuestion = ShownProgress() != nullptr;
            box->button(QMessageBox::Yes)->click();
        });
        QVERIFY(Confirm(dialogs, "File C.unr already exists, replace it?"));
        QVERIFY(!progressShownWithQuestion);
        QVERIFY(ShownProgress() != nullptr);  // back once the question is answered
        QVERIFY(progress->Step("Copying D.unr (4 of 4)", 3));
        QCOMPARE(ShownProgress()->labelText(), QString("Copying D.unr (4 of 4)"));
    }

    // A native game lives under hidden folders (~/.local/share/OldUnreal, ~/.utpg): the picker
    // shows them and hands them back.
    void theFolderPickerShowsHiddenFolders() {
        test::TempFolder root;
        const std::string game = root / ".local/share/OldUnreal/UnrealTournament";
        test::MakeFolders(game + "/System");
        QWidget owner;
        QtDialogs dialogs(&owner);
        bool showsHidden = false;
        WhenModalOpens<FolderPicker>([&](FolderPicker* picker) {
            auto* folders =
                qobject_cast<QFileSystemModel*>(picker->findChild<QTreeView*>()->model());
            showsHidden = folders->filter().testFlag(QDir::Hidden);
            Choose(picker, game);
        });
        const auto chosen = dialogs.SelectFolder("Please select your Unreal Tournament directory");
        QVERIFY(showsHidden);
        QCOMPARE(chosen, std::optional<std::string>(game));
    }

    // Quiet for the first second; then the progress shows, and Cancel stops before the next file.
    void theProgressDialog() {
        QWidget owner;
        QtDialogs dialogs(&owner);
        const auto shownProgress = [] { return ShownProgress(); };
        const auto progress = dialogs.StartProgress("Varnhold", 3);
        QVERIFY(progress->Step("Copying A.unr (1 of 3)", 0));
        QVERIFY(shownProgress() == nullptr);
        QTest::qWait(1100);
        QVERIFY(progress->Step("Copying B.unr (2 of 3)", 1));
        QProgressDialog* dialog = shownProgress();
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->windowTitle(), QString("Varnhold"));
        QCOMPARE(dialog->labelText(), QString("Copying B.unr (2 of 3)"));
        QVERIFY(dialog->isModal());
        auto* cancel = dialog->findChild<QPushButton*>();
        QVERIFY(cancel != nullptr);
        QCOMPARE(cancel->text(), QString("Cancel"));
        cancel->click();
        QVERIFY(!progress->Step("Copying C.unr (3 of 3)", 2));
    }

    // A large file copied to a slow destination with the real progress dialog: the bar moves by
    // bytes within the file while the window's thread answers, and its Cancel stops the copy
    // mid-file, leaving nothing of it, then says what was done.
    void theProgressMovesAndCancelStopsMidFile() {
        test::TempFolder root;
        const test::TestPackage big = test::PackageNeeding("DM-Big", {});
        const std::string cache = test::MakeGameFolder(
            root / "UT", {{test::KeyOf(big.guid), "DM-Big.unr",
                           test::WritePackage(big).bytes + std::string(20 << 20, 'x')}});
        TForm1 form;
        CacheDir = cache;
        form.LoadCacheIndex(cache + "cache.ini");
        form.FileList->SetSelected(0, true);
        // A mebibyte every 100 ms: the dialog shows after a second, about half way.
        form.SetCopyPace(
            [](uint64_t) { std::this_thread::sleep_for(std::chrono::milliseconds(100)); });
        int shownValue = -1;
        QString end;
        WhenModalOpens<QProgressDialog>([&](QProgressDialog* dialog) {
            QTimer::singleShot(50, dialog, [&shownValue, dialog] {
                shownValue = dialog->value();
                dialog->findChild<QPushButton*>()->click();
            });
        });
        WhenModalOpens<QMessageBox>([&](QMessageBox* box) {
            end = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        test::MakeFolders(root / "export");
        form.TransferSelection(root / "export/", true);
        QVERIFY2(shownValue > 0, qPrintable(QString::number(shownValue)));
        QCOMPARE(end, QString("Exported 0 of 1 file; cancelled."));
        QCOMPARE(test::ListFolder(root / "export/maps"), std::string());  // nothing left of it
    }

    // The whole window with its real dialogs: Browse through the picker, then Export twice; the
    // second time the real question is answered No.
    void theWindowWithItsOwnDialogs() {
        test::TempFolder root;
        // A sound package, so that the only question is the one about the file in the way.
        const test::TestPackage face = test::PackageNeeding("CTF-Face][", {});
        test::MakeGameFolder(root / "UT", {{test::KeyOf(face.guid), "CTF-Face][.unr",
                                            test::WritePackage(face).bytes}});
        test::MakeFolders(root / "export/maps");
        test::WriteFile(root / "export/maps/CTF-Face][.unr", "mine");
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        WhenModalOpens<FolderPicker>([&](FolderPicker* picker) { Choose(picker, root / "UT"); });
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QCOMPARE(form.FileList->Count(), 1);
        QCOMPARE(form.Edit1->text().toStdString(), root / "UT/");

        form.FileList->SetSelected(0, true);
        QString question;
        WhenModalOpens<FolderPicker>([&](FolderPicker* picker) {
            WhenModalOpens<QMessageBox>([&](QMessageBox* box) {
                question = box->windowTitle() + ": " + box->text();
                box->button(QMessageBox::No)->click();
            });
            Choose(picker, root / "export");
        });
        QTest::mouseClick(form.ExportBtn, Qt::LeftButton);
        QCOMPARE(question, QString("Confirm: File CTF-Face][.unr already exists, replace it?"));
        QCOMPARE(test::ReadFile(root / "export/maps/CTF-Face][.unr"), std::string("mine"));
    }
};

// Settings, should anything write them, go to a fresh folder of this run, which the test of the
// pickers looks into; set before the application reads any.
int main(int argc, char** argv) {
    const test::TempFolder config;
    const test::ScopedEnvironment settings("XDG_CONFIG_HOME", config.Path().c_str());
    QApplication application(argc, argv);
    RealDialogsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "real_dialogs_test.moc"
