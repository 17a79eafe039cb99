#include "ui/file_list.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <utility>

#include "platform/text/printable_text.h"
#include "ui/file_contents.h"
#include "ui/item_emblem.h"

namespace varnhold {

namespace {

// An item is its emblem and its text with a little room around it, a few pixels in from the
// list's left edge. Every item keeps room for an emblem, so the names stand in one column.
constexpr int kLeftMargin = 3;
constexpr int kTextPadding = 2;
constexpr int kEmblemSize = 12;
constexpr int kEmblemGap = 2;

int EmblemSide(const QRect& cell) {
    return std::min(kEmblemSize, cell.height() - 2);
}

// Where the emblem stands in an item's cell.
QRect EmblemBox(const QRect& cell) {
    const int side = EmblemSide(cell);
    return QRect(cell.left() + kLeftMargin, cell.top() + (cell.height() - side) / 2, side, side);
}

// The most an extension may take for it to be kept whole when a name is cut.
constexpr qsizetype kKeptExtension = 12;

// `text` as it fits in `width`: whole, or with "…" in the middle of its name and its extension
// kept, so that both ends of a long map name stay in sight.
QString ElidedName(const QString& text, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const qsizetype dot = text.lastIndexOf('.');
    const QString extension = dot > 0 && text.size() - dot <= kKeptExtension ? text.mid(dot) : "";
    const int room = width - metrics.horizontalAdvance(extension);
    if (extension.isEmpty() || room < 3 * metrics.horizontalAdvance(QChar(0x2026)))
        return metrics.elidedText(text, Qt::ElideMiddle, width);
    return metrics.elidedText(text.left(dot), Qt::ElideMiddle, room) + extension;
}

// Where the text starts in an item's cell, after the emblem.
int TextLeft(const QRect& cell) {
    return cell.left() + kLeftMargin + EmblemSide(cell) + kEmblemGap;
}

// The text as drawn in the cell: cut to what fits before the cell's right edge.
QString ShownIn(const QRect& cell, const QFontMetrics& metrics, const QString& text) {
    return ElidedName(text, metrics, cell.right() + 1 - TextLeft(cell) - 2 * kTextPadding);
}

// The text with its padding, after the emblem; `shown` is the text as drawn.
QRect TextBox(const QRect& cell, const QFontMetrics& metrics, const QString& shown) {
    return QRect(TextLeft(cell), cell.top(), metrics.horizontalAdvance(shown) + 2 * kTextPadding,
                 cell.height());
}

// The whole item: the emblem's place and the text.
QRect ItemBox(const QRect& cell, const QFontMetrics& metrics, const QString& shown) {
    const QRect textBox = TextBox(cell, metrics, shown);
    return QRect(cell.left() + kLeftMargin, cell.top(),
                 textBox.right() - cell.left() - kLeftMargin + 1, cell.height());
}

// A tip is at most this many average characters wide: about the width of a line of a book.
constexpr int kTipCharacters = 64;

// Text for a tip: what could draw or move things (control and direction characters, line
// separators) shown as escapes, as the list and varnhold-cli show them, and the rest taken as
// plain text, never as markup. Lines wider than `width` in the tips' font are broken at a space
// where there is one, anywhere else where there is none (a long name).
QString TipLine(const QString& text, int width) {
    const QString printable = QString::fromStdString(PrintableText(text.toStdString()));
    QTextLayout layout(printable, QToolTip::font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << printable.mid(line.textStart(), line.textLength()).toHtmlEscaped();
    }
    layout.endLayout();
    return lines.join("<br>");
}

// Draws an item as the classic tree view does: the text, with the highlight and the focus mark
// around the text only, not across the row.
class ItemTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QString text =
            ShownIn(option.rect, option.fontMetrics, index.data(Qt::DisplayRole).toString());
        const QRect textBox = TextBox(option.rect, option.fontMetrics, text);
        const QRect box = ItemBox(option.rect, option.fontMetrics, text);
        const auto emblem =
            static_cast<ItemEmblem>(index.data(TFileListModel::kEmblemRole).toInt());
        const QPalette::ColorGroup group =
            !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
            : (option.state & QStyle::State_Active) ? QPalette::Active
                                                    : QPalette::Inactive;
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        // The highlight covers the whole item, its emblem too, as a file manager marks an icon
        // and its name.
        if (selected)
            painter->fillRect(box, option.palette.brush(group, QPalette::Highlight));
        PaintEmblem(*painter, EmblemBox(option.rect), emblem);
        painter->setFont(option.font);
        painter->setPen(
            option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(textBox.adjusted(kTextPadding, 0, -kTextPadding, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(option);
            focus.rect = box;
            focus.state |= QStyle::State_KeyboardFocusChange;
            focus.backgroundColor =
                option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
            const QWidget* widget = option.widget;
            QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
        }
        painter->restore();
    }
};

}  // namespace

TFileList::TFileList(QWidget* parent)
    : QTreeView(parent), model_(new TFileListModel(this)), findBox_(new QLineEdit(this)) {
    setModel(model_);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setIndentation(19);
    setUniformRowHeights(true);  // one row's height serves all: long lists cost nothing to lay out
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::MultiSelection);  // every change goes through ClickRow
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    header()->setStretchLastSection(true);
    header()->setSectionResizeMode(QHeaderView::Stretch);
    setItemDelegate(new ItemTextDelegate(this));
    connect(model_, &QAbstractItemModel::modelReset, this, &TFileList::ForgetMarks);
    connect(model_, &TFileListModel::statesKnown, this, &TFileList::statesKnown);
    connect(model_, &TFileListModel::contentsRead, this, &TFileList::ContentsRead);
    ShowSelection(false);  // until the list has the focus

    // The box only shows what was typed: the keys stay with the list, so the arrows and Space
    // work as ever while it is open.
    findBox_->setObjectName("FindBox");
    findBox_->setReadOnly(true);
    findBox_->setFocusPolicy(Qt::NoFocus);
    findBox_->setAccessibleName("Find");
    findBox_->hide();
    findPause_.setSingleShot(true);
    connect(&findPause_, &QTimer::timeout, this, &TFileList::CloseFind);
}

int TFileList::Count() const {
    return model_->rowCount();
}

QString TFileList::Text(int row) const {
    return model_->Text(row);
}

std::string_view TFileList::FileName(int row) const {
    return model_->FileName(row);
}

UTDataRec TFileList::Data(int row) const {
    return model_->Data(row);
}

QModelIndex TFileList::IndexOf(int row) const {
    return model_->index(row, 0);
}

bool TFileList::IsSelected(int row) const {
    return selectionModel()->isSelected(IndexOf(row));
}

std::vector<int> TFileList::SelectedRows() const {
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void TFileList::Take(FileListItems items) {
    pendingGame_.reset();
    model_->Take(std::move(items));
}

void TFileList::Append(const QString& text, const UTDataRec& data) {
    model_->Append(text.toStdString(), data.CachePath);
}

void TFileList::Clear() {
    model_->Take(FileListItems());
}

// Nothing of a replaced list may steer the next one: not the anchor, not the item selected
// last, not the focus mark, not a search being typed.
void TFileList::ForgetMarks() {
    anchor_ = -1;
    lastSelected_ = -1;
    CloseFind();
    selectionModel()->clear();
}

QRect TFileList::ItemRect(int row) const {
    const QRect cell = visualRect(IndexOf(row));
    if (!cell.isValid())
        return QRect();
    return ItemBox(cell, fontMetrics(), ShownText(row));
}

QString TFileList::ShownText(int row) const {
    const QModelIndex index = IndexOf(row);
    return ShownIn(visualRect(index), fontMetrics(), index.data(Qt::DisplayRole).toString());
}

int TFileList::CurrentRow() const {
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

void TFileList::SetCurrentRow(int row) {
    if (row < 0 || row >= Count())
        return;
    selectionModel()->setCurrentIndex(IndexOf(row), QItemSelectionModel::NoUpdate);
    scrollTo(IndexOf(row));
}

void TFileList::SetEmptyText(const QString& text) {
    emptyText_ = text;
    viewport()->update();
}

int TFileList::ItemAt(const QPoint& viewportPos) const {
    const QModelIndex index = indexAt(viewportPos);
    if (!index.isValid() || !ItemRect(index.row()).contains(viewportPos))
        return -1;
    return index.row();
}

void TFileList::SetSelected(int row, bool selected) {
    if (row < 0 || row >= Count())
        return;
    selectionModel()->select(
        IndexOf(row), (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                          QItemSelectionModel::Rows);
    if (selected)
        lastSelected_ = row;
}

int TFileList::AnchorRow(int clickedRow) {
    if (anchor_ >= 0 && anchor_ < Count())
        return anchor_;
    if (lastSelected_ >= 0 && lastSelected_ < Count() && IsSelected(lastSelected_)) {
        anchor_ = lastSelected_;
    } else if (const std::vector<int> selected = SelectedRows(); !selected.empty()) {
        anchor_ = selected.back();
    } else if (currentIndex().isValid()) {
        anchor_ = currentIndex().row();  // nothing selected: the focused item
    } else {
        anchor_ = clickedRow;
    }
    return anchor_;
}

void TFileList::SelectRange(int from, int to, bool keepOthers) {
    const QItemSelection range(IndexOf(std::min(from, to)), IndexOf(std::max(from, to)));
    selectionModel()->select(
        range, (keepOthers ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) |
                   QItemSelectionModel::Rows);
}

void TFileList::ClickRow(int row, Qt::KeyboardModifiers modifiers) {
    if (row < 0 || row >= Count())
        return;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    if (shift) {
        SelectRange(AnchorRow(row), row, ctrl);
    } else {
        anchor_ = -1;
        if (ctrl) {
            SetSelected(row, !IsSelected(row));
        } else {
            if (!IsSelected(row))
                selectionModel()->clearSelection();
            SetSelected(row, true);
        }
    }
    selectionModel()->setCurrentIndex(IndexOf(row), QItemSelectionModel::NoUpdate);
    scrollTo(IndexOf(row));
}

void TFileList::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    // Beside the items nothing changes.
    ClickRow(ItemAt(event->position().toPoint()), event->modifiers());
}

void TFileList::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
    const int row = ItemAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && row >= 0)
        emit detailsAsked(row);
}

// Dragging selects nothing, and releasing has no selection work to do.
void TFileList::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}
void TFileList::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void TFileList::keyPressEvent(QKeyEvent* event) {
    if (keyTipRow_ >= 0) {  // a tip a key showed goes with the next key
        keyTipRow_ = -1;
        QToolTip::hideText();
    }
    if (event->matches(QKeySequence::SelectAll)) {  // the classic list has no select-all
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Menu ||
        (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        ShowCurrentTip();
        event->accept();
        return;
    }
    if (findBox_->isVisible() && event->modifiers() == Qt::NoModifier) {
        if (event->key() == Qt::Key_Escape) {
            CloseFind();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Backspace) {
            typed_.chop(1);
            if (typed_.isEmpty()) {
                CloseFind();
            } else {
                findPause_.start(kFindPauseIntervals * QApplication::keyboardInputInterval());
                findBox_->setText(typed_);
                FindNext(false);
            }
            event->accept();
            return;
        }
    }
    const int count = Count();
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    const int page = std::max(1, viewport()->height() / std::max(1, sizeHintForRow(0)) - 1);
    int target = -1;
    switch (event->key()) {
        case Qt::Key_Up:
            target = current < 0 ? 0 : current - 1;
            break;
        case Qt::Key_Down:
            target = current + 1;
            break;
        case Qt::Key_Home:
            target = 0;
            break;
        case Qt::Key_End:
            target = count - 1;
            break;
        case Qt::Key_PageUp:
            target = std::max(0, current - page);
            break;
        case Qt::Key_PageDown:
            target = std::min(count - 1, current + page);
            break;
        case Qt::Key_Space:
            if (current >= 0)
                ClickRow(current, event->modifiers() & ~Qt::ShiftModifier);
            event->accept();
            return;
        case Qt::Key_Left:
        case Qt::Key_Right:
            event->accept();
            return;  // a flat list has no levels to walk
        default:
            // Typed text reaches keyboardSearch; nothing else here touches the selection.
            QTreeView::keyPressEvent(event);
            return;
    }
    event->accept();
    if (count == 0)
        return;
    target = std::clamp(target, 0, count - 1);
    if (event->modifiers() & Qt::ControlModifier && !(event->modifiers() & Qt::ShiftModifier)) {
        selectionModel()->setCurrentIndex(IndexOf(target), QItemSelectionModel::NoUpdate);
        scrollTo(IndexOf(target));
        return;
    }
    ClickRow(target, event->modifiers() & Qt::ShiftModifier);
}

// As the classic tree view searches, with the find box's reach: letters typed before a pause
// spell one search, which starts at the current item; a new search, or the same letter typed
// again, starts at the item after it. The search wraps around, ignores letter case, and finds
// the letters anywhere in a name. Only the focus moves: Space then picks the item.
void TFileList::keyboardSearch(const QString& search) {
    if (search.isEmpty())
        return;
    typed_ += search;
    findPause_.start(kFindPauseIntervals * QApplication::keyboardInputInterval());
    findBox_->setText(typed_);
    if (!findBox_->isVisible()) {
        const QRect area = viewport()->geometry();
        const int height = findBox_->sizeHint().height();
        const int width = std::min(area.width() - 4, 24 * fontMetrics().averageCharWidth());
        findBox_->setGeometry(area.right() - width - 1, area.bottom() - height - 1, width, height);
        findBox_->show();
        findBox_->raise();
    }
    FindNext(typed_.size() == 1);
}

void TFileList::FindNext(bool stepOn) {
    const int count = Count();
    if (count == 0 || typed_.isEmpty())
        return;
    const QString first = typed_.left(1).toCaseFolded();
    const bool sameLetter = std::all_of(
        typed_.begin(), typed_.end(), [&](QChar c) { return QString(c).toCaseFolded() == first; });
    const QString wanted = sameLetter ? typed_.left(1) : typed_;
    const int current = CurrentRow();
    const int start = stepOn || sameLetter || current < 0 ? current + 1 : current;
    for (int i = 0; i < count; ++i) {
        const int row = (start + i) % count;
        if (IndexOf(row).data(Qt::DisplayRole).toString().contains(wanted, Qt::CaseInsensitive)) {
            SetCurrentRow(row);
            return;
        }
    }
}

QString TFileList::FindText() const {
    return findBox_->isVisible() ? typed_ : QString();
}

void TFileList::CloseFind() {
    findPause_.stop();
    typed_.clear();
    findBox_->hide();
}

int TFileList::TipWidth() {
    return std::max(kTipCharacters * QFontMetrics(QToolTip::font()).averageCharWidth(),
                    kTipPictureWidth);
}

QString TFileList::TipAt(const QPoint& viewportPos) const {
    const int row = ItemAt(viewportPos);
    if (row < 0)
        return QString();
    const QString whole = IndexOf(row).data().toString();
    const QString name = ShownText(row) != whole ? whole : QString();
    const QString state = IndexOf(row).data(Qt::ToolTipRole).toString();
    const QStringList facts = IndexOf(row).data(TFileListModel::kFactsRole).toStringList();
    const QString picture = IndexOf(row).data(TFileListModel::kPictureRole).toString();
    const int width = TipWidth();
    if (state.isEmpty() && facts.isEmpty() && picture.isEmpty() && !Qt::mightBeRichText(name) &&
        QFontMetrics(QToolTip::font()).horizontalAdvance(name) <= width)
        return name;  // the name alone, as it is
    // The picture, then the name, the facts and the state in words, as plain text whatever the
    // name and the facts hold.
    QStringList lines;
    if (!picture.isEmpty())
        lines << "<img src=\"" + picture.toHtmlEscaped() + "\">";
    if (!name.isEmpty())
        lines << TipLine(name, width);
    for (const QString& fact : facts)
        lines << TipLine(fact, width);
    for (const QString& line : state.split('\n', Qt::SkipEmptyParts))
        lines << TipLine(line, width);
    return "<p style='white-space:pre'>" + lines.join("<br>") + "</p>";
}

void TFileList::WorkOutStates(const GameInstall& game) {
    pendingGame_ = std::make_unique<GameInstall>(game);
    // After the list is first drawn, so the window opens as fast as without states; a list
    // never drawn starts a moment later all the same.
    if (drawn_)
        StartPendingStates();
    else
        QTimer::singleShot(kStatesLatestStart, this, &TFileList::StartPendingStates);
}

void TFileList::RefreshStates(const std::vector<int>& rows) {
    model_->RefreshStates(rows);
}

bool TFileList::StatesKnown() const {
    return model_->StatesKnown() && !pendingGame_;
}

void TFileList::StartPendingStates() {
    if (!pendingGame_)
        return;
    const std::unique_ptr<GameInstall> game = std::move(pendingGame_);
    model_->WorkOutStates(*game);
}

bool TFileList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Paint) {
        const bool handled = QTreeView::viewportEvent(event);
        if (Count() == 0 && !emptyText_.isEmpty()) {
            QPainter painter(viewport());
            painter.setPen(palette().color(QPalette::PlaceholderText));
            const int margin = 2 * fontMetrics().averageCharWidth();
            painter.drawText(viewport()->rect().adjusted(margin, 3 * margin, -margin, -margin),
                             Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, emptyText_);
        }
        if (!drawn_) {
            drawn_ = true;
            QTimer::singleShot(0, this, &TFileList::StartPendingStates);
        }
        return handled;
    }
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        tipRow_ = ItemAt(help->pos());
        keyTipRow_ = -1;
        // What the file holds is read meanwhile; the tip fills in when it is (ContentsRead).
        model_->ReadContents(tipRow_);
        if (TipAt(help->pos()).isEmpty())
            event->ignore();
        ShowTip(tipRow_, help->pos(), help->globalPos());
        return true;
    }
    if (event->type() == QEvent::Leave)
        tipRow_ = -1;
    return QTreeView::viewportEvent(event);
}

void TFileList::ShowTip(int row, const QPoint& viewportPos, const QPoint& globalPos) {
    const QString tip = TipAt(viewportPos);
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(globalPos, tip, viewport(), ItemRect(row));
}

// For a keyboard user: the focused item's tip, below the item, until the next key.
void TFileList::ShowCurrentTip() {
    const int row = CurrentRow();
    if (row < 0)
        return;
    scrollTo(IndexOf(row));
    keyTipRow_ = row;
    model_->ReadContents(row);
    const QRect item = ItemRect(row);
    ShowTip(row, item.center(), viewport()->mapToGlobal(item.bottomLeft()));
}

void TFileList::contextMenuEvent(QContextMenuEvent* event) {
    if (event->reason() == QContextMenuEvent::Keyboard)
        ShowCurrentTip();
    event->accept();
}

// The tip of the item the mouse still rests on, or a key showed, is shown again with what its
// file holds.
void TFileList::ContentsRead(int row) {
    if (row >= 0 && row == keyTipRow_ && QToolTip::isVisible()) {
        const QRect item = ItemRect(row);
        ShowTip(row, item.center(), viewport()->mapToGlobal(item.bottomLeft()));
        return;
    }
    if (row < 0 || row != tipRow_)
        return;
    const QPoint global = QCursor::pos();
    const QPoint at = viewport()->mapFromGlobal(global);
    if (ItemAt(at) == row)
        ShowTip(row, at, global);
}

// Only the item's own marks: the selected state and the focus, drawn by the delegate around
// the text. The view's whole-row highlight is left out.
void TFileList::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    item.rect = visualRect(index);
    item.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    if (selectionModel()->isSelected(index))
        item.state |= QStyle::State_Selected;
    if (hasFocus() && index == currentIndex())
        item.state |= QStyle::State_HasFocus;
    itemDelegateForIndex(index)->paint(painter, item, index);
}

// Without the focus, selected items are drawn like the others: the highlight takes the
// colours of a plain item until the focus comes back.
void TFileList::ShowSelection(bool visible) {
    if (visible == selectionShown_)
        return;
    selectionShown_ = visible;
    if (visible) {
        setPalette(shownPalette_);
        return;
    }
    shownPalette_ = palette();
    QPalette look = shownPalette_;
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        look.setColor(group, QPalette::Highlight, look.color(group, QPalette::Base));
        look.setColor(group, QPalette::HighlightedText, look.color(group, QPalette::Text));
    }
    setPalette(look);
}

void TFileList::focusInEvent(QFocusEvent* event) {
    ShowSelection(true);
    QTreeView::focusInEvent(event);
}

void TFileList::focusOutEvent(QFocusEvent* event) {
    ShowSelection(false);
    CloseFind();
    QTreeView::focusOutEvent(event);
}

}  // namespace varnhold
