#pragma once

#include <QPersistentModelIndex>
#include <QTreeWidget>

#include "ut_data_rec.h"

namespace varnhold {

// A list item: the file name it shows and the record of its stored file, which it owns. The
// name is kept here and handed out as the item's text, rather than in the general per-column
// value list, which costs a large cache several megabytes.
class TFileItem : public QTreeWidgetItem {
public:
    TFileItem(QString text, UTDataRec data);
    const UTDataRec& Data() const { return data_; }
    QVariant data(int column, int role) const override;

private:
    QString text_;
    UTDataRec data_;
};

// The cached files, as a flat multi-selection list. Its selection works like the classic
// Windows tree view's, not like Qt's extended selection:
// - a click on an unselected item selects only it; a click on a selected item keeps the others;
// - Ctrl+click toggles the item;
// - Shift+click selects the range from the anchor to the item and nothing else; the anchor is
//   fixed at the first Shift+click after a click without Shift: the item selected last or, with
//   nothing selected, the focused item; a click without Shift lets it go;
// - Ctrl+Shift+click adds the range and deselects nothing;
// - a click beside the items changes nothing;
// - the arrow keys move the focus and act like a click (with Shift, a Shift+click); with Ctrl
//   they move only the focus, and Ctrl+Space toggles.
// The selection is drawn only while the list has the focus; an item too wide for the list
// shows its whole text in a tip.
class TFileList : public QTreeWidget {
    Q_OBJECT
public:
    explicit TFileList(QWidget* parent = nullptr);

    int Count() const { return topLevelItemCount(); }
    TFileItem* Item(int index) const;
    void Append(const QString& text, UTDataRec data);
    // The tip shown at a point of the viewport: the item's whole text when it does not fit.
    QString TipAt(const QPoint& viewportPos) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ShowSelection(bool visible);
    void ClickRow(int row, Qt::KeyboardModifiers modifiers);
    void SelectRange(int from, int to, bool keepOthers);
    void SetSelected(int row, bool selected);
    int AnchorRow(int clickedRow);

    bool selectionShown_ = true;
    QPalette shownPalette_;
    int lastSelected_ = -1;  // the item selected last
    int anchor_ = -1;        // fixed by the first Shift+click, let go by a click without Shift
};

}  // namespace varnhold
