// The window's controls, its frame, and the list's selection and tips, through real widgets.
#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <cmath>
#include <set>

#include "tests/support/fixture_game.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_folder.h"
#include "ui/app_icon.h"
#include "ui/item_emblem.h"
#include "ui/main.h"

using varnhold::TForm1;

// Each list test keeps its window in form_, so the helpers below can reach it; cleanup destroys it
// after every case, and no window outlives its test.
class WindowLayoutTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> form_;

    // Holds the temporary game folder that ReloadList builds, so the folder lasts as long as the
    // list loaded from it; the next reload replaces it.
    std::unique_ptr<varnhold::test::TempFolder> games_;

    // Six items (Item0.unr to Item5.unr unless named); the window shown and active, focus in
    // the list.
    void MakeListWindow(const QStringList& names = {}) {
        // A new window each call, with scripted dialogs so nothing waits on a user; assigning to
        // form_ destroys any window an earlier call made.
        form_ = std::make_unique<TForm1>(std::make_shared<varnhold::ScriptedDialogs>());
        form_->show();
        // The window is waited on until it is exposed, so later clicks, grabs and item rectangles
        // fall on a viewport that has been shown.
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        // names.value(i, default) falls back for each index on its own: {"Short.unr", name} gives
        // Short.unr, that name, then Item2.unr to Item5.unr, six rows in all.
        for (int i = 0; i < 6; ++i)
            form_->FileList->Append(names.value(i, QString("Item%1.unr").arg(i)), {});
        // Activation and focus in the list matter to the key steps and to the highlight, which the
        // tests below expect to be drawn only while the list has focus.
        form_->activateWindow();
        form_->FileList->setFocus();
    }

    // Replaces the list, as Browse does, by six other items from a game folder's index.
    void ReloadList() {
        // A new TempFolder for each reload; the old one goes when the pointer is replaced.
        games_ = std::make_unique<varnhold::test::TempFolder>();
        std::vector<varnhold::test::CachedFile> files;
        for (int i = 0; i < 6; ++i)
            files.push_back({"K" + std::to_string(i), "Other" + std::to_string(i) + ".unr", "x"});
        // CacheDir is a shared variable of the program, set here to the built folder's cache path;
        // the index read below is that path plus cache.ini.
        varnhold::CacheDir = varnhold::test::MakeGameFolder(*games_ / "game", files);
        form_->LoadCacheIndex(varnhold::CacheDir + "cache.ini");
        // Six rows again, so the row numbers of steps after L still address items 0 to 5, now of
        // the new list.
        QCOMPARE(form_->FileList->Count(), 6);
    }

    // A click on the item's text.
    void Click(int row, Qt::KeyboardModifiers modifiers) {
        // Clicks the centre of ItemRect, the rectangle of the item's text, so the click falls on
        // the name and not on the blank room beside it, which the selection steps treat
        // differently.
        auto* list = form_->FileList;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                          list->ItemRect(row).center());
    }

    // How far a pixel of the list is from a colour.
    int Distance(const QPoint& at, const QColor& highlight) const {
        auto* list = form_->FileList;
        // Grabs the whole viewport as it is drawn at this moment, then reads a single pixel of it.
        const QColor seen = list->viewport()->grab().toImage().pixelColor(at);
        // A sum of the red, green and blue differences, from 0 to 765: a pixel of (50,100,200)
        // against (48,110,200) gives 2+10+0 = 12.
        return std::abs(seen.red() - highlight.red()) + std::abs(seen.green() - highlight.green()) +
               std::abs(seen.blue() - highlight.blue());
    }

    // What a tip says, as text: its lines joined, whatever breaks them.
    static QString TipText(const QString& tip) {
        // Plain text comes back unchanged; only rich text goes through a document.
        if (!Qt::mightBeRichText(tip))
            return tip;
        QTextDocument document;
        document.setHtml(tip);
        // toPlainText puts \n between blocks and U+2028 for a break within one; removing both lets
        // a tip wrapped with <br> compare equal to the unbroken name.
        return document.toPlainText().remove('\n').remove(QChar::LineSeparator);
    }

    // The widest line of a tip, in the tips' font.
    static int TipLineWidth(const QString& tip) {
        QTextDocument document;
        document.setHtml(tip);
        int widest = 0;
        // Measured in the tips' font, the same font TipWidth is checked against below.
        const QFontMetrics metrics(QToolTip::font());
        // Splits on both kinds of break and trims each line, so spaces left at the ends of a
        // wrapped line do not count toward its width.
        for (const QString& line : document.toPlainText().split(QRegularExpression("[\n\u2028]")))
            widest = std::max(widest, metrics.horizontalAdvance(line.trimmed()));
        return widest;
    }

    // The selected rows in ascending order, compared as a set with each case's expected rows.
    std::set<int> Selected() const {
        std::set<int> rows;
        for (int i = 0; i < form_->FileList->Count(); ++i) {
            if (form_->FileList->IsSelected(i))
                rows.insert(i);
        }
        return rows;
    }

private slots:
    // Runs after every test function and after each of its data rows; resetting form_ destroys the
    // window, so the next case starts with none.
    void cleanup() { form_.reset(); }

    // Each row holds the object name, the class name the meta-object must report, the geometry in
    // the form's coordinates and the caption, which is empty for controls that have none.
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
        // The class name includes its namespace, as metaObject reports it.
        QTest::newRow("FileList") << "FileList"
                                  << "varnhold::TFileList" << QRect(4, 48, 197, 297) << "";
    }

    void controlsStandWhereTheTableSays() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        // The form is never shown here: the geometries checked are the ones the constructor sets.
        TForm1 form(std::make_shared<varnhold::ScriptedDialogs>());
        auto* control = form.findChild<QWidget*>(name);
        QVERIFY(control != nullptr);
        QCOMPARE(QString(control->metaObject()->className()), kind);
        if (name == "Label1") {
            // The label grows past its width only as far as its caption needs.
            QCOMPARE(control->pos(), geometry.topLeft());
            QCOMPARE(control->height(), geometry.height());
            // The width is the table's 136 unless the caption's size hint asks for more; a hint of
            // 150 would give 150.
            QCOMPARE(control->width(), std::max(geometry.width(), control->sizeHint().width()));
        } else {
            QCOMPARE(control->geometry(), geometry);
        }
        // Each control sits directly on the form, so its geometry is in the form's own
        // coordinates.
        QCOMPARE(control->parentWidget(), &form);
        // Read through the property system, so one line serves the label, the field and the
        // buttons; the list has no text property, which gives an invalid variant and so an empty
        // string.
        QString shown = control->property("text").toString();
        QCOMPARE(shown, text);
    }

    void tabOrderAndFirstFocus() {
        TForm1 form(std::make_shared<varnhold::ScriptedDialogs>());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.activateWindow();
        // The window must be active before the focus widget is compared; the field is the one that
        // takes focus first.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(QApplication::focusWidget(), form.Edit1);
        const QList<QWidget*> order{form.Edit1, form.Button1, form.InstallBtn, form.ExportBtn,
                                    form.FileList};
        // Walks adjacent pairs: four comparisons for five widgets, from Edit1 to Button1 through
        // to ExportBtn to FileList.
        for (int i = 0; i + 1 < order.size(); ++i)
            QCOMPARE(order[i]->nextInFocusChain(), order[i + 1]);
        // The label takes no part in the focus chain at all.
        QCOMPARE(form.Label1->focusPolicy(), Qt::NoFocus);
    }

    void windowFrame() {
        TForm1 form(std::make_shared<varnhold::ScriptedDialogs>());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), QString("Varnhold"));
        // Size, minimum and maximum all agree, so the frame can't be resized; together with the
        // missing maximize hint, the window keeps 292 by 352.
        QCOMPARE(form.size(), QSize(292, 352));
        QCOMPARE(form.minimumSize(), QSize(292, 352));
        QCOMPARE(form.maximumSize(), QSize(292, 352));
        const Qt::WindowFlags flags = form.windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!form.windowIcon().isNull());
        // value(0) is the first size the icon offers; an icon offering none gives an invalid size,
        // which fails the comparison.
        QCOMPARE(form.windowIcon().availableSizes().value(0), QSize(32, 32));
        QCOMPARE(form.backgroundRole(), QPalette::Button);
        QCOMPARE(form.font().pointSize(), 8);
        // Centred on the screen the first time it shows.
        const QPoint screenCentre = form.screen()->availableGeometry().center();
        // At most 2 pixels in all between the two centres, room for rounding when odd sizes are
        // halved.
        QVERIFY((form.frameGeometry().center() - screenCentre).manhattanLength() <= 2);
    }

    void listLooksFlat() {
        TForm1 form(std::make_shared<varnhold::ScriptedDialogs>());
        // No expand decorations and no header: the tree view shows a single plain column.
        QVERIFY(!form.FileList->rootIsDecorated());
        QCOMPARE(form.FileList->indentation(), 19);
        QVERIFY(form.FileList->isHeaderHidden());
        QCOMPARE(form.FileList->editTriggers(), QAbstractItemView::NoEditTriggers);
        // The flags are read from a real row, so the list is given one.
        form.FileList->Append("DM-Deck16][.unr", {});
        QVERIFY(!(form.FileList->model()->index(0, 0).flags() & Qt::ItemIsEditable));
    }

    // Steps: cN click, CN Ctrl+click, sN Shift+click, SN Ctrl+Shift+click on item N;
    // b a click below the items, rN a click right of item N's text, lN a click in the margin
    // left of it; kU/kD arrow keys, KU/KD with Shift, ^D with Ctrl, ^_ Ctrl+Space; L the list
    // replaced by another game's six items.
    void selectionFollowsTheClassicRules_data() {
        // steps is a script of the codes above, separated by spaces; selected lists the rows that
        // must be selected at the end, empty for none.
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
        // c0 selects 0, C5 adds 5, and c5 on a selected item keeps 0 and 5 and makes 5 the anchor;
        // s3 then selects 3 to 5 and drops 0.
        QTest::newRow("shift deselects others") << "c0 C5 c5 s3"
                                                << "3 4 5";
        QTest::newRow("plain click frees anchor") << "c1 s4 c5 s3"
                                                  << "3 4 5";
        QTest::newRow("anchor is the item selected last") << "c0 C2 S4"
                                                          << "0 2 3 4";
        // c1 then C1 leaves nothing selected and the focus on 1, so s3 ranges from the focused 1
        // to 3.
        QTest::newRow("nothing selected: focus is anchor") << "c1 C1 s3"
                                                           << "1 2 3";
        // C3 makes 3 the anchor while 0 and 1 stay; S5 adds 3 to 5 to them.
        QTest::newRow("ctrl shift adds range") << "c0 s1 C3 S5"
                                               << "0 1 3 4 5";
        QTest::newRow("click beside changes nothing") << "c1 C3 b"
                                                      << "1 3";
        QTest::newRow("click right of the text changes nothing") << "c1 r4"
                                                                 << "1";
        QTest::newRow("ctrl+click right of the text changes nothing") << "c1 C3 r2"
                                                                      << "1 3";
        QTest::newRow("click in the margin changes nothing") << "c2 l0"
                                                             << "2";
        QTest::newRow("shift+click beside changes nothing") << "c1 s3 c5 r0"
                                                            << "5";
        // After the reload no anchor is left, so Shift+click on 4 selects 4 alone.
        QTest::newRow("a new list forgets the anchor") << "c1 s3 L s4"
                                                       << "4";
        QTest::newRow("a new list forgets the anchor, ctrl") << "c1 s3 L S5"
                                                             << "5";
        // The current item is forgotten too, so Down lands on the first row, 0.
        QTest::newRow("a new list forgets the focus mark") << "c3 L kD"
                                                           << "0";
        QTest::newRow("arrows act like clicks") << "c1 kD kD"
                                                << "3";
        QTest::newRow("arrow onto unselected") << "c2 C4 kU"
                                               << "3";
        QTest::newRow("shift arrows extend") << "c1 KD KD"
                                             << "1 2 3";
        // The anchor stays on 3; two Shift+Down extend to 5, and Shift+Up shrinks back to 4.
        QTest::newRow("shift arrows shrink") << "c3 KD KD KU"
                                             << "3 4";
        // Ctrl+Down twice moves the focus from 1 to 3 and selects nothing; Ctrl+Space then adds 3.
        QTest::newRow("ctrl arrow moves focus only") << "c1 ^D ^D ^_"
                                                     << "1 3";
    }

    void selectionFollowsTheClassicRules() {
        QFETCH(QString, steps);
        QFETCH(QString, selected);
        MakeListWindow();
        auto* list = form_->FileList;
        // Each step is dispatched on its first character; the ifs are independent, and each code
        // matches one of them.
        for (const QString& step : steps.split(' ')) {
            const QChar op = step[0];
            // The row is the digits after the code; b and L carry none and get -1, which only
            // codes that take a row read.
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
                // Three row heights below the centre of the last item, below the end of the list.
                const QRect last = list->ItemRect(list->Count() - 1);
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  last.center() + QPoint(0, 3 * last.height()));
            }
            if (op == 'r') {
                const QRect item = list->ItemRect(row);
                // There must be room right of the text, so the click at right+10 stays in the
                // viewport on the empty part of the row.
                QVERIFY(item.right() + 10 < list->viewport()->width());
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  QPoint(item.right() + 10, item.center().y()));
            }
            if (op == 'l') {
                const QRect item = list->ItemRect(row);
                // The margin must be at least two pixels wide, so the click at left-2 stays inside
                // the viewport.
                QVERIFY(item.left() >= 2);
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  QPoint(item.left() - 2, item.center().y()));
            }
            if (op == 'L')
                ReloadList();
            // The key for k, K and ^ comes from the last character: U is Up, D is Down, anything
            // else Space, so ^_ is Ctrl+Space.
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
        // SkipEmptyParts lets an empty string mean that nothing is selected.
        for (const QString& row : selected.split(' ', Qt::SkipEmptyParts))
            expected.insert(row.toInt());
        QCOMPARE(Selected(), expected);
    }

    void tipsOnlyForItemsTooWide() {
        MakeListWindow();
        auto* list = form_->FileList;
        // A seventh item, row 6, with a name long enough to run past the viewport's width.
        list->Append("CTF-" + QString("VeryLongMapName").repeated(6) + ".unr", {});
        const QPoint shortItem = list->ItemRect(0).center();
        // Half the viewport's width on the long row's line, still on its text, since that text
        // runs past the right edge.
        const QPoint longItem =
            QPoint(list->viewport()->width() / 2, list->ItemRect(6).center().y());
        QCOMPARE(list->TipAt(shortItem), QString());
        QCOMPARE(TipText(list->TipAt(longItem)), list->Text(6));
        // A point near the bottom of the viewport, where no item is drawn, gets no tip either.
        QCOMPARE(list->TipAt(QPoint(5, list->viewport()->height() - 2)), QString());

        // A real tooltip event sent to the viewport, so the tip actually shown is checked as well
        // as TipAt's answer.
        QHelpEvent help(QEvent::ToolTip, longItem, list->viewport()->mapToGlobal(longItem));
        QApplication::sendEvent(list->viewport(), &help);
        // QTRY polls, since the tip may appear only after the event has returned.
        QTRY_COMPARE(TipText(QToolTip::text()), list->Text(6));
    }

    // A name too long for the list is drawn with "…" in its middle and its extension kept, the
    // item within the list; its tip breaks it into lines no wider than a readable width.
    void longNamesAreCutInTheMiddle_data() {
        // ending is the text the cut name must end with, for the map the last four letters of the
        // repeated word and the extension.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ending");
        QTest::newRow("a map") << "CTF-" + QString("VeryLongMapName").repeated(6) + ".unr"
                               << "Name.unr";
        QTest::newRow("a texture package") << "Tex" + QString("x").repeated(200) + "End.utx"
                                           << "End.utx";
        QTest::newRow("words") << QString("A map with many words in its name ").repeated(4) + ".unr"
                               << ".unr";
        // With no extension, only the last letter must be kept at the end.
        QTest::newRow("no extension") << "Readme" + QString("y").repeated(120) << "y";
    }

    void longNamesAreCutInTheMiddle() {
        QFETCH(QString, name);
        QFETCH(QString, ending);
        // The long name is row 1; row 0 is short, to show that a name that fits is drawn whole.
        MakeListWindow({"Short.unr", name});
        auto* list = form_->FileList;
        QCOMPARE(list->ShownText(0), QString("Short.unr"));
        const QString shown = list->ShownText(1);
        // U+2026 is the single ellipsis character, not three dots.
        QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
        QVERIFY2(shown.endsWith(ending), qPrintable(shown));
        // The start is kept as well: the first three characters, such as "CTF" or "Tex".
        QVERIFY(shown.startsWith(name.left(3)));
        // The drawn item ends before the viewport's right edge, so no part of it is clipped.
        QVERIFY(list->ItemRect(1).right() < list->viewport()->width());
        QCOMPARE(list->Text(1), name);  // the item keeps its whole name

        const QString tip = list->TipAt(list->ItemRect(1).center());
        // Spaces are removed on both sides before comparing, because a line wrapped at a space may
        // lose that space; the words row is where this counts.
        QCOMPARE(TipText(tip).remove(' '), QString(name).remove(' '));
        // No line of the tip is wider than TipWidth, measured in the tips' font as TipLineWidth
        // measures.
        QVERIFY(TipLineWidth(tip) <= varnhold::TFileList::TipWidth());
        // Readable: a line of a few dozen letters, not a sliver.
        QVERIFY(varnhold::TFileList::TipWidth() >=
                40 * QFontMetrics(QToolTip::font()).averageCharWidth());
        // At most eighty average letters: with a font averaging 6 pixels a letter, TipWidth lies
        // between 240 and 480 pixels.
        QVERIFY(varnhold::TFileList::TipWidth() <=
                80 * QFontMetrics(QToolTip::font()).averageCharWidth());
    }

    // The field shows the game folder and is never read: it takes no typing, but its text can
    // be selected and copied.
    void theFolderFieldIsReadOnly() {
        // The form is made directly rather than through MakeListWindow, since this case needs no
        // items.
        form_ = std::make_unique<TForm1>(std::make_shared<varnhold::ScriptedDialogs>());
        form_->show();
        auto* field = form_->Edit1;
        // Text set by code still shows, although typing can't change it.
        field->setText("/games/ut/");
        field->setFocus();
        QVERIFY(field->isReadOnly());
        // Both typing and Backspace are tried, so that neither inserting nor deleting gets
        // through.
        QTest::keyClicks(field, "typed");
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(field->text(), QString("/games/ut/"));
        // Selecting all still works on a read-only field, which is what copying needs.
        field->selectAll();
        QCOMPARE(field->selectedText(), QString("/games/ut/"));
        // The field still takes focus, so it can be reached and its text selected from the
        // keyboard.
        QVERIFY(field->focusPolicy() != Qt::NoFocus);
    }

    // A keyboard user reads the focused item's tip with the context-menu key or Shift+F10.
    void aKeyShowsTheFocusedItemsTip_data() {
        // Key and modifiers are stored as int and cast back to Qt::Key and KeyboardModifiers when
        // the key is pressed.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("the context-menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }

    void aKeyShowsTheFocusedItemsTip() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        // Eighty letters of the repeated word make the name too wide, so the item has a tip to
        // show.
        const QString name = "DM-" + QString("LongName").repeated(10) + ".unr";
        MakeListWindow({"Short.unr", name});
        auto* list = form_->FileList;
        // Any tip left from an earlier case is hidden first, so the visible tip below can only
        // have come from the key.
        QToolTip::hideText();
        // Row 1, the long name, becomes current without a click, so no mouse position can have
        // raised the tip.
        list->SetCurrentRow(1);
        QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(TipText(QToolTip::text()), name);
        QVERIFY(list->SelectedRows().empty());  // the key shows, it picks nothing
        QTest::keyClick(list, Qt::Key_Up);      // the next key takes it away
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    // Every emblem keeps its shape on any colour it is drawn on, a selection's highlight above
    // all (light, dark, or the emblem's own colour), at the list's size and at twice the scale:
    // its whole outline stands apart from the colour, at a contrast of at least 3:1 (2.5:1 at the
    // list's size, where a slanting edge a pixel wide blurs into its neighbours).
    void emblemsStandOnAnyHighlight_data() {
        QTest::addColumn<int>("emblem");
        QTest::addColumn<QColor>("highlight");
        QTest::addColumn<int>("scale");
        // Nine highlight colours, light and dark, to draw the emblems on.
        const QColor highlights[] = {QColor("#308cc6"), QColor("#1565c0"), QColor("#2a82da"),
                                     QColor("#cce8ff"), QColor("#ffffff"), QColor("#1e1e1e"),
                                     QColor("#2e7d32"), QColor("#c62828"), QColor("#e95420")};
        const std::pair<const char*, varnhold::ItemEmblem> emblems[] = {
            {"installed", varnhold::ItemEmblem::Installed},
            {"another version", varnhold::ItemEmblem::OtherVersion},
            {"damaged", varnhold::ItemEmblem::Damaged},
            {"purged soon", varnhold::ItemEmblem::PurgeSoon}};
        // Every emblem on every colour at scales 1 and 2: 4 times 9 times 2, 72 rows.
        for (const auto& [name, emblem] : emblems) {
            for (const QColor& highlight : highlights) {
                for (const int scale : {1, 2}) {
                    // Row names read like "damaged on #ffffff at 2x".
                    QTest::addRow("%s on %s at %dx", name, qPrintable(highlight.name()), scale)
                        << int(emblem) << highlight << scale;
                }
            }
        }
    }

    void emblemsStandOnAnyHighlight() {
        QFETCH(int, emblem);
        QFETCH(QColor, highlight);
        QFETCH(int, scale);
        // The emblem's footprint: where it draws anything at all.
        const auto draw = [&](const QColor& under) {
            QImage image(16 * scale, 16 * scale, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(scale);
            image.fill(under);
            QPainter painter(&image);
            varnhold::PaintEmblem(painter, QRect(2, 2, 12, 12), varnhold::ItemEmblem(emblem));
            return image;
        };
        // On a transparent ground only the emblem's own pixels have alpha, which gives its
        // footprint.
        const QImage alone = draw(Qt::transparent);
        // The same emblem on the highlight, to measure what is actually seen.
        const QImage drawn = draw(highlight);
        const auto luminance = [](const QColor& c) {
            // Each sRGB channel is made linear: small values are divided by 12.92, larger ones
            // follow the 2.4 power curve; the weights then favour green, so pure green counts far
            // lighter than pure blue.
            const auto channel = [](qreal v) {
                return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
                   0.0722 * channel(c.blueF());
        };
        const qreal under = luminance(highlight);
        const qreal least = scale == 1 ? 2.5 : 3.0;
        // Both rectangles start empty; |= with a one-pixel rectangle grows each to the bounding
        // box of the pixels added.
        QRect footprint, seen;
        for (int y = 0; y < alone.height(); ++y) {
            for (int x = 0; x < alone.width(); ++x) {
                // More than half opaque counts as drawn, so faint antialiased fringes do not widen
                // the footprint.
                if (alone.pixelColor(x, y).alpha() > 128)
                    footprint |= QRect(x, y, 1, 1);
                const qreal l = luminance(drawn.pixelColor(x, y));
                // The ratio (lighter + 0.05) / (darker + 0.05) runs from 1 to 21: white on black
                // gives 1.05 / 0.05 = 21, and a pixel of luminance 0.2 on a ground of 0.8 gives
                // 0.85 / 0.25 = 3.4.
                if ((std::max(l, under) + 0.05) / (std::min(l, under) + 0.05) >= least)
                    seen |= QRect(x, y, 1, 1);
            }
        }
        // There must be a footprint, or the edge checks below would compare against an empty
        // rectangle.
        QVERIFY(!footprint.isEmpty());
        // The shape is seen to its edges: to the white ring's inner side on a light colour, at
        // most, and within the blur of a pixel.
        const int slack = scale + 1;
        // The message gives both rectangles, so a failing row shows which edge fell short.
        QVERIFY2(seen.left() <= footprint.left() + slack && seen.top() <= footprint.top() + slack &&
                     seen.right() >= footprint.right() - slack &&
                     seen.bottom() >= footprint.bottom() - slack,
                 qPrintable(QString("footprint %1,%2 %3x%4, seen %5,%6 %7x%8")
                                .arg(footprint.x())
                                .arg(footprint.y())
                                .arg(footprint.width())
                                .arg(footprint.height())
                                .arg(seen.x())
                                .arg(seen.y())
                                .arg(seen.width())
                                .arg(seen.height())));
        // It stays inside its box.
        QVERIFY(QRect(2 * scale, 2 * scale, 12 * scale, 12 * scale).contains(footprint));
    }

    // Names come from servers: the list draws each as a line of text shows it, with what could
    // turn, split or recolour it escaped as varnhold-cli escapes it; the item keeps its name.
    void namesAreDrawnEscaped() {
        // Each case pairs the name as it arrives with the text the list must display for it.
        const struct {
            std::string name;
            std::string shown;
        } cases[] = {
            {"DM-Bidi\u202Egnp.exe.unr", "DM-Bidi\\u202egnp.exe.unr"},
            {"Two\u2028Lines\u2029.unr", "Two\\u2028Lines\\u2029.unr"},
            {"Esc\x1b[31mRed\t.unr", "Esc\\x1b[31mRed\\t.unr"},
            {"C1\u0085Iso\u2066late\u2069\u200F.unr", "C1\\u0085Iso\\u2066late\\u2069\\u200f.unr"},
            {"Caf\u00e9-\u5730\u56f3.unr", "Caf\u00e9-\u5730\u56f3.unr"},  // letters stay
            {"CTF-" + std::string(80, 'x') + "\u202E.unr",
             "CTF-" + std::string(80, 'x') + "\\u202e.unr"},
        };
        // Six names, so MakeListWindow fills every row from them and no Item name appears.
        QStringList names;
        for (const auto& c : cases)
            names << QString::fromStdString(c.name);
        MakeListWindow(names);
        auto* list = form_->FileList;
        // Row by row: the display role holds the escaped form, while Text keeps the raw name
        // unchanged.
        for (int row = 0; row < static_cast<int>(std::size(cases)); ++row) {
            const QString shown = QString::fromStdString(cases[row].shown);
            // The display role is read from the model, the string the list draws.
            QCOMPARE(list->model()->index(row, 0).data(Qt::DisplayRole).toString(), shown);
            QCOMPARE(list->Text(row), names[row]);
        }
        // A name too long to show whole is tipped as it is drawn.
        const QPoint longItem =
            QPoint(list->viewport()->width() / 2, list->ItemRect(5).center().y());
        // Row 5, with its 80 letters, is too wide; its tip is the escaped text, with the escape
        // written out rather than the raw control character.
        QCOMPARE(TipText(list->TipAt(longItem)), QString::fromStdString(cases[5].shown));
    }

    void selectionIsDrawnOnlyWithFocus() {
        MakeListWindow();
        // The highlight is drawn only with focus, which needs an active window, so that is waited
        // for before the click.
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        auto* list = form_->FileList;
        Click(2, Qt::NoModifier);
        // Inside the highlight, in the room left of the text's first letter.
        const QPoint at = list->ItemRect(2).topLeft() + QPoint(1, list->ItemRect(2).height() / 2);
        // The click gives the list focus; QTRY waits for the focus change to arrive.
        QTRY_VERIFY(list->hasFocus());
        // The active group's highlight, which a focused list in an active window draws with.
        const QColor highlight = list->palette().color(QPalette::Active, QPalette::Highlight);
        // The style shades the highlight a little; a selected item is near it, a plain one far.
        const auto nearHighlight = [&] { return Distance(at, highlight) < 12; };
        QVERIFY(nearHighlight());
        // Focus moves to the field in the same window, so the window stays active and only the
        // list loses focus.
        form_->Edit1->setFocus();
        QTRY_VERIFY(!list->hasFocus());
        // The same pixel is now far from the highlight: the selection is not drawn.
        QVERIFY(!nearHighlight());
        QVERIFY(list->IsSelected(2));  // still selected, only not drawn
    }

    // The highlight of a selected item covers its text, not the row; the margin left of the
    // text and the room right of it stay as they are.
    void theHighlightCoversTheTextOnly() {
        MakeListWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        auto* list = form_->FileList;
        Click(2, Qt::NoModifier);
        QTRY_VERIFY(list->hasFocus());
        // ItemRect is the text's rectangle, so its left and right edges bound the highlight.
        const QRect item = list->ItemRect(2);
        const int y = item.center().y();
        const QColor highlight = list->palette().color(QPalette::Active, QPalette::Highlight);
        const auto DistanceFromHighlight = [&](const QPoint& at) {
            return Distance(at, highlight);
        };
        // Just inside both ends of the text the pixel is within 12 of the highlight; 2 pixels left
        // of it, 10 right of it and 3 from the viewport's right edge it is more than 60 away.
        QVERIFY(DistanceFromHighlight(QPoint(item.left() + 1, y)) < 12);
        QVERIFY(DistanceFromHighlight(QPoint(item.right() - 1, y)) < 12);
        QVERIFY(DistanceFromHighlight(QPoint(item.left() - 2, y)) > 60);
        QVERIFY(DistanceFromHighlight(QPoint(item.right() + 10, y)) > 60);
        QVERIFY(DistanceFromHighlight(QPoint(list->viewport()->width() - 3, y)) > 60);
    }

    // Steps: cN click, CN Ctrl+click on item N; tXY typed quickly; w a pause longer than the
    // find box stays open for; e Escape; k Space.
    void typingFindsANameAndMovesOnlyTheFocus_data() {
        // selected as before; current is the row the list's current index must end on.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("current");
        // The names are 0 Alpha, 1 Bravo, 2 Beta, 3 Charlie, 4 alpine, 5 Delta; here the search
        // starts after 0 and finds Bravo, 1, while 0 and 3 stay selected.
        QTest::newRow("moves the focus, not the selection") << "c0 C3 tb"
                                                            << "0 3" << 1;
        QTest::newRow("searches from the item after the current") << "c1 tb"
                                                                  << "1" << 2;
        // The first b goes from 1 to Beta, 2; the same letter again steps on past the end and
        // wraps round to Bravo, 1.
        QTest::newRow("the same letter again steps on") << "c1 tb tb"
                                                        << "1" << 1;
        // From 0, "be" passes over Bravo and matches Beta, 2.
        QTest::newRow("letters typed together spell one search") << "c0 tbe"
                                                                 << "0" << 2;
        // "br" goes to Bravo, 1; after the pause "d" alone searches on from 2 and finds Delta, 5.
        QTest::newRow("a pause starts a new search") << "c0 tbr w td"
                                                     << "0" << 5;
        // Without the pause the text is "brd", which no name holds, so the focus stays on Bravo,
        // 1.
        QTest::newRow("without a pause the search goes on") << "c0 tbr td"
                                                            << "0" << 1;
        QTest::newRow("Escape starts a new search") << "c0 tbr e td"
                                                    << "0" << 5;
        // No name holds z, so the focus stays on 2, the last item clicked.
        QTest::newRow("no match changes nothing") << "c0 C2 tz"
                                                  << "0 2" << 2;
        // From 2 the next name holding an l, whatever its case, is Charlie, 3.
        QTest::newRow("letter case does not matter") << "c0 C2 tL"
                                                     << "0 2" << 3;
        // From 0, "pin" is found inside alpine, 4.
        QTest::newRow("letters inside a name are found") << "c0 tpin"
                                                         << "0" << 4;
        // After Ctrl+click on 2 the current row is 2; the next name holding an a is Charlie, 3.
        QTest::newRow("the selection stays as it is") << "c0 C4 C2 ta"
                                                      << "0 2 4" << 3;
        // After Delta the search wraps round through Alpha, Bravo and Beta, none with a c, to
        // Charlie, 3.
        QTest::newRow("wraps around to the first") << "c5 tc"
                                                   << "5" << 3;
        // "del" moves the focus to Delta, 5; Space then selects it in place of 0.
        QTest::newRow("Space picks the item found") << "c0 tdel k"
                                                    << "5" << 5;
    }

    void typingFindsANameAndMovesOnlyTheFocus() {
        QFETCH(QString, steps);
        QFETCH(QString, selected);
        QFETCH(int, current);
        // A short pause keeps the case quick; the box closes after a few of them.
        const int interval = QApplication::keyboardInputInterval();
        QApplication::setKeyboardInputInterval(100);
        const auto restore =
            qScopeGuard([interval] { QApplication::setKeyboardInputInterval(interval); });
        MakeListWindow(
            {"Alpha.unr", "Bravo.unr", "Beta.u", "Charlie.utx", "alpine.uax", "Delta.umx"});
        auto* list = form_->FileList;
        // The find box is a line edit, a child of the list, named FindBox.
        auto* box = list->findChild<QLineEdit*>("FindBox");
        QVERIFY(box != nullptr);
        QString typed;
        for (const QString& step : steps.split(' ')) {
            const QChar op = step[0];
            if (op == 'c')
                Click(step.mid(1).toInt(), Qt::NoModifier);
            if (op == 'C')
                Click(step.mid(1).toInt(), Qt::ControlModifier);
            if (op == 't') {
                // keyClicks sends the letters back to back, well within the interval, so they join
                // into one search.
                QTest::keyClicks(list, step.mid(1));
                typed += step.mid(1);
                // The box over the list shows what was typed.
                QVERIFY(box->isVisible());
                QCOMPARE(box->text(), typed);
                // The list's own FindText holds the same typed text that the box shows.
                QCOMPARE(list->FindText(), typed);
            }
            if (op == 'w') {
                // QTRY waits until the box has closed by itself; the typed text starts over after
                // that.
                QTRY_VERIFY(!box->isVisible());
                typed.clear();
            }
            if (op == 'e') {
                QTest::keyClick(list, Qt::Key_Escape);
                // Escape closes the box at once, with no waiting.
                QVERIFY(!box->isVisible());
                typed.clear();
            }
            if (op == 'k')
                QTest::keyClick(list, Qt::Key_Space);
        }
        std::set<int> expected;
        for (const QString& row : selected.split(' ', Qt::SkipEmptyParts))
            expected.insert(row.toInt());
        QCOMPARE(Selected(), expected);
        QCOMPARE(list->currentIndex().row(), current);
    }

    // The icon's dark top is filled exactly inside its outline: on each row the dark pixels
    // lie between two outline pixels, with no gap and nothing outside.
    void theIconsTopIsClean() {
        // The icon at 32 by 32, the size the window icon is expected to offer.
        const QImage icon = varnhold::AppIcon().pixmap(32, 32).toImage();
        QCOMPARE(icon.size(), QSize(32, 32));
        // Opaque pixels are split by green alone, at 0x60, into dark and outline; transparent ones
        // are neither.
        const auto isDark = [&](int x, int y) {
            const QColor c = icon.pixelColor(x, y);
            return c.alpha() > 0 && c.green() < 0x60;
        };
        const auto isOutline = [&](int x, int y) {
            const QColor c = icon.pixelColor(x, y);
            return c.alpha() > 0 && c.green() >= 0x60;
        };
        int darkRows = 0;
        for (int y = 0; y < 32; ++y) {
            // First and last dark pixel on the row; -1 while none has been seen.
            int first = -1, last = -1;
            for (int x = 0; x < 32; ++x) {
                if (isDark(x, y)) {
                    last = x;
                    if (first < 0)
                        first = x;
                }
            }
            if (first < 0)
                continue;
            ++darkRows;
            // The pixel just left of the first dark one must be outline; first > 0 keeps x-1
            // inside the image.
            QVERIFY2(first > 0 && isOutline(first - 1, y), qPrintable(QString("row %1").arg(y)));
            QVERIFY2(last < 31 && isOutline(last + 1, y), qPrintable(QString("row %1").arg(y)));
            // Between the two, every pixel is dark, so the fill has no holes.
            for (int x = first; x <= last; ++x)
                QVERIFY2(isDark(x, y), qPrintable(QString("gap at %1,%2").arg(x).arg(y)));
        }
        // At least eight rows must hold dark pixels, so an icon with no dark top fails instead of
        // passing by skipping every row.
        QVERIFY(darkRows >= 8);
    }
};

// QTEST_MAIN provides main with an application object and runs the private slots in order, each
// data row in turn.
QTEST_MAIN(WindowLayoutTest)
#include "window_layout_test.moc"
