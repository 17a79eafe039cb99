// The window's controls, its frame, and the list's selection and tips, through real widgets.
#include <QApplication>
#include <QHelpEvent>
#include <QScreen>
#include <QTest>
#include <QToolTip>
#include <set>

#include "main.h"
#include "scripted_dialogs.h"

using varnhold::TForm1;

class WindowLayoutTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> form_;

    // Six items; the window shown and active, focus in the list.
    void MakeListWindow() {
        form_ = std::make_unique<TForm1>(std::make_shared<varnhold::ScriptedDialogs>());
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        for (int i = 0; i < 6; ++i)
            form_->FileList->Append(QString("Item%1.unr").arg(i), {});
        form_->activateWindow();
        form_->FileList->setFocus();
    }

    void Click(int row, Qt::KeyboardModifiers modifiers) {
        auto* list = form_->FileList;
        const QPoint at = list->visualItemRect(list->topLevelItem(row)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, at);
    }

    std::set<int> Selected() const {
        std::set<int> rows;
        for (int i = 0; i < form_->FileList->Count(); ++i) {
            if (form_->FileList->Item(i)->isSelected())
                rows.insert(i);
        }
        return rows;
    }

private slots:
    void cleanup() { form_.reset(); }

    void controlsStandWhereTheTableSays_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::newRow("Label1") << "Label1"
                                << "QLabel" << QRect(8, 5, 136, 13)
                                << "Unreal Tournament Directory";
        QTest::newRow("Edit1") << "Edit1"
                               << "QLineEdit" << QRect(4, 21, 197, 21) << "";
        QTest::newRow("Button1") << "Button1"
                                 << "QPushButton" << QRect(212, 20, 75, 25) << "&Browse...";
        QTest::newRow("InstallBtn") << "InstallBtn"
                                    << "QPushButton" << QRect(212, 49, 75, 25) << "&Install";
        QTest::newRow("ExportBtn") << "ExportBtn"
                                   << "QPushButton" << QRect(212, 81, 75, 25) << "&Export";
        QTest::newRow("FileList") << "FileList"
                                  << "varnhold::TFileList" << QRect(4, 48, 197, 297) << "";
    }

    void controlsStandWhereTheTableSays() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        TForm1 form(std::make_shared<varnhold::ScriptedDialogs>());
        auto* control = form.findChild<QWidget*>(name);
        QVERIFY(control != nullptr);
        QCOMPARE(QString(control->metaObject()->className()), kind);
        if (name == "Label1") {
            // The label grows past its width only as far as its caption needs.
            QCOMPARE(control->pos(), geometry.topLeft());
            QCOMPARE(control->height(), geometry.height());
            QCOMPARE(control->width(), std::max(geometry.width(), control->sizeHint().width()));
        } else {
            QCOMPARE(control->geometry(), geometry);
        }
        QCOMPARE(control->parentWidget(), &form);
        QString shown = control->property("text").toString();
        QCOMPARE(shown, text);
    }

    void tabOrderAndFirstFocus() {
        TForm1 form(std::make_shared<varnhold::ScriptedDialogs>());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(QApplication::focusWidget(), form.Edit1);
        const QList<QWidget*> order{form.Edit1, form.Button1, form.InstallBtn, form.ExportBtn,
                                    form.FileList};
        for (int i = 0; i + 1 < order.size(); ++i)
            QCOMPARE(order[i]->nextInFocusChain(), order[i + 1]);
        QCOMPARE(form.Label1->focusPolicy(), Qt::NoFocus);
    }

    void windowFrame() {
        TForm1 form(std::make_shared<varnhold::ScriptedDialogs>());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), QString("Varnhold"));
        QCOMPARE(form.size(), QSize(292, 352));
        QCOMPARE(form.minimumSize(), QSize(292, 352));
        QCOMPARE(form.maximumSize(), QSize(292, 352));
        const Qt::WindowFlags flags = form.windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!form.windowIcon().isNull());
        QCOMPARE(form.windowIcon().availableSizes().value(0), QSize(32, 32));
        QCOMPARE(form.backgroundRole(), QPalette::Button);
        QCOMPARE(form.font().pointSize(), 8);
        // Centred on the screen the first time it shows.
        const QPoint screenCentre = form.screen()->availableGeometry().center();
        QVERIFY((form.frameGeometry().center() - screenCentre).manhattanLength() <= 2);
    }

    void listLooksFlat() {
        TForm1 form(std::make_shared<varnhold::ScriptedDialogs>());
        QVERIFY(!form.FileList->rootIsDecorated());
        QCOMPARE(form.FileList->indentation(), 19);
        QVERIFY(form.FileList->isHeaderHidden());
        QCOMPARE(form.FileList->editTriggers(), QAbstractItemView::NoEditTriggers);
        form.FileList->Append("DM-Deck16][.unr", {});
        QVERIFY(!(form.FileList->Item(0)->flags() & Qt::ItemIsEditable));
    }

    // Steps: cN click, CN Ctrl+click, sN Shift+click, SN Ctrl+Shift+click on item N;
    // b a click below the items; kU/kD arrow keys, KU/KD with Shift, ^D with Ctrl, ^_ Ctrl+Space.
    void selectionFollowsTheClassicRules_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("selected");
        QTest::newRow("click selects only it") << "c1 c3"
                                               << "3";
        QTest::newRow("ctrl adds") << "c1 C3"
                                   << "1 3";
        QTest::newRow("click on selected keeps others") << "c1 C3 c3"
                                                        << "1 3";
        QTest::newRow("ctrl toggles off") << "c1 C3 C1"
                                          << "3";
        QTest::newRow("shift range down") << "c1 s4"
                                          << "1 2 3 4";
        QTest::newRow("shift range up") << "c4 s1"
                                        << "1 2 3 4";
        QTest::newRow("anchor stays for later shift") << "c1 s4 s2"
                                                      << "1 2";
        QTest::newRow("shift deselects others") << "c0 C5 c5 s3"
                                                << "3 4 5";
        QTest::newRow("plain click frees anchor") << "c1 s4 c5 s3"
                                                  << "3 4 5";
        QTest::newRow("anchor is the item selected last") << "c0 C2 S4"
                                                          << "0 2 3 4";
        QTest::newRow("nothing selected: focus is anchor") << "c1 C1 s3"
                                                           << "1 2 3";
        QTest::newRow("ctrl shift adds range") << "c0 s1 C3 S5"
                                               << "0 1 3 4 5";
        QTest::newRow("click beside changes nothing") << "c1 C3 b"
                                                      << "1 3";
        QTest::newRow("arrows act like clicks") << "c1 kD kD"
                                                << "3";
        QTest::newRow("arrow onto unselected") << "c2 C4 kU"
                                               << "3";
        QTest::newRow("shift arrows extend") << "c1 KD KD"
                                             << "1 2 3";
        QTest::newRow("shift arrows shrink") << "c3 KD KD KU"
                                             << "3 4";
        QTest::newRow("ctrl arrow moves focus only") << "c1 ^D ^D ^_"
                                                     << "1 3";
    }

    void selectionFollowsTheClassicRules() {
        QFETCH(QString, steps);
        QFETCH(QString, selected);
        MakeListWindow();
        auto* list = form_->FileList;
        for (const QString& step : steps.split(' ')) {
            const QChar op = step[0];
            const int row = step.size() > 1 ? step.mid(1).toInt() : -1;
            if (op == 'c')
                Click(row, Qt::NoModifier);
            if (op == 'C')
                Click(row, Qt::ControlModifier);
            if (op == 's')
                Click(row, Qt::ShiftModifier);
            if (op == 'S')
                Click(row, Qt::ControlModifier | Qt::ShiftModifier);
            if (op == 'b') {
                const QRect last = list->visualItemRect(list->topLevelItem(list->Count() - 1));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  last.center() + QPoint(0, 3 * last.height()));
            }
            const Qt::Key key = step.endsWith('U')   ? Qt::Key_Up
                                : step.endsWith('D') ? Qt::Key_Down
                                                     : Qt::Key_Space;
            if (op == 'k')
                QTest::keyClick(list, key);
            if (op == 'K')
                QTest::keyClick(list, key, Qt::ShiftModifier);
            if (op == '^')
                QTest::keyClick(list, key, Qt::ControlModifier);
        }
        std::set<int> expected;
        for (const QString& row : selected.split(' ', Qt::SkipEmptyParts))
            expected.insert(row.toInt());
        QCOMPARE(Selected(), expected);
    }

    void tipsOnlyForItemsTooWide() {
        MakeListWindow();
        auto* list = form_->FileList;
        list->Append("CTF-" + QString("VeryLongMapName").repeated(6) + ".unr", {});
        const QPoint shortItem = list->visualItemRect(list->Item(0)).center();
        const QPoint longItem = list->visualItemRect(list->Item(6)).center();
        QCOMPARE(list->TipAt(shortItem), QString());
        QCOMPARE(list->TipAt(longItem), list->Item(6)->text(0));
        QCOMPARE(list->TipAt(QPoint(5, list->viewport()->height() - 2)), QString());

        QHelpEvent help(QEvent::ToolTip, longItem, list->viewport()->mapToGlobal(longItem));
        QApplication::sendEvent(list->viewport(), &help);
        QTRY_COMPARE(QToolTip::text(), list->Item(6)->text(0));
    }

    void selectionIsDrawnOnlyWithFocus() {
        MakeListWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        auto* list = form_->FileList;
        Click(2, Qt::NoModifier);
        const QPoint at = list->visualItemRect(list->Item(2)).center() + QPoint(40, 0);
        const QColor highlight = list->palette().color(QPalette::Active, QPalette::Highlight);
        QTRY_VERIFY(list->hasFocus());
        // The style shades the highlight a little; a selected row is near it, a plain one far.
        const auto nearHighlight = [&] {
            const QColor seen = list->viewport()->grab().toImage().pixelColor(at);
            return std::abs(seen.red() - highlight.red()) +
                       std::abs(seen.green() - highlight.green()) +
                       std::abs(seen.blue() - highlight.blue()) <
                   12;
        };
        QVERIFY(nearHighlight());
        form_->Edit1->setFocus();
        QTRY_VERIFY(!list->hasFocus());
        QVERIFY(!nearHighlight());
        QVERIFY(list->Item(2)->isSelected());  // still selected, only not drawn
    }
};

QTEST_MAIN(WindowLayoutTest)
#include "window_layout_test.moc"
