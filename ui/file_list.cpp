#include "file_list.h"

#include <algorithm>

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace varnhold {

namespace {

// A name far longer than the list could ever show is drawn and tipped only in part: laying out
// megabytes of text would freeze the window. The item keeps its whole name.
constexpr qsizetype kShownCharacters = 1024;

QString ShownPart(const QString& text) {
    return text.size() > kShownCharacters ? text.left(kShownCharacters) + QChar(0x2026) : text;
}

class ShownPartDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale&) const override {
        return ShownPart(value.toString());
    }
};

}  // namespace

TFileItem::TFileItem(QString text, UTDataRec data)
    : text_(std::move(text)), data_(std::move(data)) {
    setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);  // not editable in place
}

QVariant TFileItem::data(int column, int role) const {
    if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole))
        return text_;
    return QTreeWidgetItem::data(column, role);
}

TFileList::TFileList(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(1);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setIndentation(19);
    setUniformRowHeights(true);  // keeps very long lists fast
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::MultiSelection);  // every change goes through ClickRow
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    header()->setStretchLastSection(true);
    header()->setSectionResizeMode(QHeaderView::Stretch);
    setItemDelegate(new ShownPartDelegate(this));
    ShowSelection(false);  // until the list has the focus
}

TFileItem* TFileList::Item(int index) const {
    return static_cast<TFileItem*>(topLevelItem(index));
}

void TFileList::Append(const QString& text, UTDataRec data) {
    addTopLevelItem(new TFileItem(text, std::move(data)));
}

void TFileList::SetSelected(int row, bool selected) {
    if (QTreeWidgetItem* item = topLevelItem(row)) {
        item->setSelected(selected);
        if (selected)
            lastSelected_ = row;
    }
}

int TFileList::AnchorRow(int clickedRow) {
    if (anchor_ >= 0 && anchor_ < Count())
        return anchor_;
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (lastSelected_ >= 0 && lastSelected_ < Count() &&
        topLevelItem(lastSelected_)->isSelected()) {
        anchor_ = lastSelected_;
    } else if (!selected.isEmpty()) {
        anchor_ = indexOfTopLevelItem(selected.last());
    } else if (currentIndex().isValid()) {
        anchor_ = currentIndex().row();  // nothing selected: the focused item
    } else {
        anchor_ = clickedRow;
    }
    return anchor_;
}

void TFileList::SelectRange(int from, int to, bool keepOthers) {
    const QItemSelection range(model()->index(std::min(from, to), 0),
                               model()->index(std::max(from, to), 0));
    selectionModel()->select(
        range, (keepOthers ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) |
                   QItemSelectionModel::Rows);
}

void TFileList::ClickRow(int row, Qt::KeyboardModifiers modifiers) {
    QTreeWidgetItem* item = topLevelItem(row);
    if (item == nullptr)
        return;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    if (shift) {
        SelectRange(AnchorRow(row), row, ctrl);
    } else {
        anchor_ = -1;
        if (ctrl) {
            SetSelected(row, !item->isSelected());
        } else {
            if (!item->isSelected())
                clearSelection();
            SetSelected(row, true);
        }
    }
    selectionModel()->setCurrentIndex(indexFromItem(item), QItemSelectionModel::NoUpdate);
    scrollToItem(item);
}

void TFileList::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;  // beside the items: nothing changes
    ClickRow(index.row(), event->modifiers());
}

void TFileList::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

// Dragging selects nothing, and releasing has no selection work to do.
void TFileList::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}
void TFileList::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void TFileList::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::SelectAll)) {  // the classic list has no select-all
        event->accept();
        return;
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
            QTreeWidget::keyPressEvent(event);
            return;
    }
    event->accept();
    if (count == 0)
        return;
    target = std::clamp(target, 0, count - 1);
    if (event->modifiers() & Qt::ControlModifier && !(event->modifiers() & Qt::ShiftModifier)) {
        selectionModel()->setCurrentIndex(indexFromItem(topLevelItem(target)),
                                          QItemSelectionModel::NoUpdate);
        scrollToItem(topLevelItem(target));
        return;
    }
    ClickRow(target, event->modifiers() & Qt::ShiftModifier);
}

QString TFileList::TipAt(const QPoint& viewportPos) const {
    const QModelIndex index = indexAt(viewportPos);
    if (!index.isValid())
        return QString();
    const QString text = ShownPart(index.data().toString());
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const int needed = fontMetrics().horizontalAdvance(text) + 2 * margin;
    const int room = viewport()->width() - visualRect(index).left();
    return needed > room ? text : QString();
}

bool TFileList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = TipAt(help->pos());
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip, viewport(),
                               visualRect(indexAt(help->pos())));
        }
        return true;
    }
    return QTreeWidget::viewportEvent(event);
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
    QTreeWidget::focusInEvent(event);
}

void TFileList::focusOutEvent(QFocusEvent* event) {
    ShowSelection(false);
    QTreeWidget::focusOutEvent(event);
}

}  // namespace varnhold
