#pragma once

#include <QTimer>
#include <QTreeView>
#include <memory>
#include <string_view>
#include <vector>

#include "catalog/ut_data_rec.h"
#include "ui/file_list_model.h"

class QLineEdit;

namespace varnhold {

// The cached files, as a flat multi-selection list: a tree view without root lines whose items
// are the rows of a TFileListModel. Its selection works like the classic Windows tree view's,
// not like Qt's extended selection:
// - a click on an unselected item selects only it; a click on a selected item keeps the others;
// - Ctrl+click toggles the item;
// - Shift+click selects the range from the anchor to the item and nothing else; the anchor is
//   fixed at the first Shift+click after a click without Shift: the item selected last or, with
//   nothing selected, the focused item; a click without Shift lets it go;
// - Ctrl+Shift+click adds the range and deselects nothing;
// - an item is its text: a click beside the items (right of an item's text, in the margin left
//   of it, or below the last item) changes nothing;
// - the arrow keys move the focus and act like a click (with Shift, a Shift+click); with Ctrl
//   they move only the focus, and Ctrl+Space toggles;
// - typing opens a small find box over the list showing what was typed and moves the focus,
//   and only the focus, to the next item whose text holds it in any letter case; letters typed
//   before a pause spell one search; Escape or a pause closes the box.
// Replacing the items lets go of the anchor and the focus with the selection. The selection is
// drawn only while the list has the focus, as a highlight behind the item's text; an item too
// wide for the list is drawn with "…" in the middle of its name, its extension kept, and shows
// its whole text in a tip. Resting the mouse on an item has what its file holds read
// (TFileListModel::ReadContents) and shown in the tip once it is; the context-menu key or
// Shift+F10 shows the focused item's tip. A double click on an item asks for its details
// (detailsAsked). An empty list shows why it is empty (SetEmptyText), in grey.
class TFileList : public QTreeView {
    Q_OBJECT
public:
    explicit TFileList(QWidget* parent = nullptr);

    int Count() const;
    QString Text(int row) const;
    // The same, whole, as UTF-8.
    std::string_view FileName(int row) const;
    UTDataRec Data(int row) const;
    bool IsSelected(int row) const;
    void SetSelected(int row, bool selected);
    // The selected rows, in display order.
    std::vector<int> SelectedRows() const;
    // Where an item is in the viewport: its text with a little room around it. Clicks there
    // reach the item; the highlight covers it.
    QRect ItemRect(int row) const;
    // The focused item, or -1; moving it selects nothing.
    int CurrentRow() const;
    void SetCurrentRow(int row);
    // The item's text as it is drawn: whole where it fits, else with "…" in the middle.
    QString ShownText(int row) const;

    // What the list shows, in grey, while it has no items.
    void SetEmptyText(const QString& text);
    QString EmptyText() const { return emptyText_; }
    // What was typed for the search in progress, shown in the find box; "" while it is closed.
    QString FindText() const;

    // Replaces all items by `items`, read beforehand.
    void Take(FileListItems items);
    // Appends one item.
    void Append(const QString& text, const UTDataRec& data);
    void Clear();

    // The tip shown at a point of the viewport: the item's picture, its whole text when it
    // does not fit, the facts its file holds and its state in words (a rich text that shows
    // what the name and the facts hold as plain text), its lines broken to at most
    // TipWidth() pixels in the tips' font.
    QString TipAt(const QPoint& viewportPos) const;
    static int TipWidth();

    // Works out the items' states as files of `game`, off the window's thread, once the list
    // has been drawn; each item shows its emblem as its state becomes known.
    void WorkOutStates(const GameInstall& game);
    // Works out again the states of `rows`, whose files were just copied.
    void RefreshStates(const std::vector<int>& rows);
    // True once every item's state is known.
    bool StatesKnown() const;
    // The memory the items' states keep.
    size_t StateBytes() const { return model_->StateBytes(); }

signals:
    void statesKnown();
    // An item was double-clicked: its details are wanted.
    void detailsAsked(int row);

public:
    void keyboardSearch(const QString& search) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;

private:
    QModelIndex IndexOf(int row) const;
    int ItemAt(const QPoint& viewportPos) const;  // -1 beside the items
    void ShowSelection(bool visible);
    void ClickRow(int row, Qt::KeyboardModifiers modifiers);
    void SelectRange(int from, int to, bool keepOthers);
    int AnchorRow(int clickedRow);
    void ForgetMarks();
    void StartPendingStates();
    void ShowTip(int row, const QPoint& viewportPos, const QPoint& globalPos);
    void ShowCurrentTip();
    void ContentsRead(int row);
    // Moves the focus to the next item that holds what was typed; from the item after the
    // focused one when `stepOn`, else from the focused one.
    void FindNext(bool stepOn);
    void CloseFind();

    // A search ends after this many keyboard input intervals without a key: long enough to read
    // the find box, short enough for a new search to start soon.
    static constexpr int kFindPauseIntervals = 4;

    // The latest the states are started when the list is not drawn first (hidden, say).
    static constexpr int kStatesLatestStart = 500;

    TFileListModel* model_;
    bool selectionShown_ = true;
    QPalette shownPalette_;
    int lastSelected_ = -1;  // the item selected last
    int anchor_ = -1;        // fixed by the first Shift+click, let go by a click without Shift
    QString typed_;          // what was typed for the search in progress
    QLineEdit* findBox_;     // shows it, over the list's lower right corner
    QTimer findPause_;       // closes the search after a pause
    QString emptyText_;
    bool drawn_ = false;                        // the list has been drawn once
    std::unique_ptr<GameInstall> pendingGame_;  // states to work out once it is
    int tipRow_ = -1;     // the item the mouse rested on last, while it is still over the list
    int keyTipRow_ = -1;  // the item whose tip a key showed, while it is shown
};

}  // namespace varnhold
