// The real Qt dialogs, found as the active modal window and answered the way a user would.
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "main.h"
#include "qt_dialogs.h"
#include "support/fixture_game.h"
#include "support/temp_folder.h"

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
        QString title;
        bool foldersOnly = false;
        WhenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
            title = dialog->windowTitle();
            foldersOnly = dialog->fileMode() == QFileDialog::Directory &&
                          dialog->testOption(QFileDialog::ShowDirsOnly);
            dialog->setDirectory(QString::fromStdString(root / "Games/UT"));
            static_cast<QDialog*>(dialog)->accept();  // the Choose button
        });
        const auto chosen = dialogs.SelectFolder("Please select an export directory");
        QCOMPARE(title, QString("Please select an export directory"));
        QVERIFY(foldersOnly);
        QVERIFY(chosen.has_value());
        QCOMPARE(*chosen, root / "Games/UT");

        WhenModalOpens<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
        QVERIFY(!dialogs.SelectFolder("Please select an export directory").has_value());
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
        WhenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
            showsHidden = dialog->filter().testFlag(QDir::Hidden);
            dialog->setDirectory(QString::fromStdString(game));
            static_cast<QDialog*>(dialog)->accept();
        });
        const auto chosen = dialogs.SelectFolder("Please select your Unreal Tournament directory");
        QVERIFY(showsHidden);
        QCOMPARE(chosen, std::optional<std::string>(game));
    }

    // Quiet for the first second; then the progress shows, and Cancel stops before the next file.
    void theProgressDialog() {
        QWidget owner;
        QtDialogs dialogs(&owner);
        const auto shownProgress = [] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QProgressDialog*>(widget);
                if (dialog != nullptr && dialog->isVisible())
                    return dialog;
            }
            return static_cast<QProgressDialog*>(nullptr);
        };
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

    // The whole window with its real dialogs: Browse through the picker, then Export twice; the
    // second time the real question is answered No.
    void theWindowWithItsOwnDialogs() {
        test::TempFolder root;
        test::MakeGameFolder(root / "UT", {{"K1", "CTF-Face][.unr", "face"}});
        test::MakeFolders(root / "export/maps");
        test::WriteFile(root / "export/maps/CTF-Face][.unr", "mine");
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        WhenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
            dialog->setDirectory(QString::fromStdString(root / "UT"));
            static_cast<QDialog*>(dialog)->accept();  // the Choose button
        });
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QCOMPARE(form.FileList->Count(), 1);
        QCOMPARE(form.Edit1->text().toStdString(), root / "UT/");

        form.FileList->Item(0)->setSelected(true);
        QString question;
        WhenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
            dialog->setDirectory(QString::fromStdString(root / "export"));
            WhenModalOpens<QMessageBox>([&](QMessageBox* box) {
                question = box->windowTitle() + ": " + box->text();
                box->button(QMessageBox::No)->click();
            });
            static_cast<QDialog*>(dialog)->accept();  // the Choose button
        });
        QTest::mouseClick(form.ExportBtn, Qt::LeftButton);
        QCOMPARE(question, QString("Confirm: File CTF-Face][.unr already exists, replace it?"));
        QCOMPARE(test::ReadFile(root / "export/maps/CTF-Face][.unr"), std::string("mine"));
    }
};

QTEST_MAIN(RealDialogsTest)
#include "real_dialogs_test.moc"
