#include "ui/file_list_model.h"

#include <utility>

namespace varnhold {

namespace {

// A name far longer than the list could ever show is drawn and tipped only in part: laying out
// megabytes of text would freeze the window. The item keeps its whole name.
constexpr qsizetype kShownCharacters = 1024;

// The text of a name's first kShownCharacters characters, with "…" where it goes on.
QString ShownPart(std::string_view name) {
    // Four bytes at most per character: converting that much is enough, however long the name.
    const std::string_view head = name.substr(0, 4 * kShownCharacters);
    QString text = QString::fromUtf8(head.data(), static_cast<qsizetype>(head.size()));
    if (text.size() > kShownCharacters || head.size() < name.size())
        return text.left(kShownCharacters) + QChar(0x2026);
    return text;
}

}  // namespace

int TFileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant TFileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole)
        return ShownPart(FileName(index.row()));
    if (role == Qt::EditRole)
        return Text(index.row());
    return {};
}

Qt::ItemFlags TFileListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Selectable, never edited in place, never a parent.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

std::string_view TFileListModel::FileName(int row) const {
    return items_.FileName(static_cast<size_t>(row));
}

QString TFileListModel::Text(int row) const {
    const std::string_view name = FileName(row);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

UTDataRec TFileListModel::Data(int row) const {
    return items_.Data(static_cast<size_t>(row));
}

void TFileListModel::Take(FileListItems items) {
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
}

void TFileListModel::Append(std::string_view fileName, std::string_view storedPath) {
    items_.CheckRoom(fileName.size(), storedPath.size());  // before the views are told of a new row
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    items_.Add(fileName, storedPath);
    endInsertRows();
}

}  // namespace varnhold
