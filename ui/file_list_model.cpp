#include "file_list_model.h"

#include <array>
#include <limits>
#include <stdexcept>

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

constexpr std::string_view kHexDigits = "0123456789ABCDEF";
constexpr std::string_view kStoredExtension = ".uxx";
constexpr size_t kKeyDigits = 32;

// The 16 bytes of a stored file's name as the game makes it (32 upper-case hex digits, then
// ".uxx"); false for any other name.
bool PackKey(std::string_view name, std::array<char, kKeyDigits / 2>& packed) {
    if (name.size() != kKeyDigits + kStoredExtension.size() ||
        name.substr(kKeyDigits) != kStoredExtension) {
        return false;
    }
    for (size_t i = 0; i < kKeyDigits; i += 2) {
        const size_t high = kHexDigits.find(name[i]);
        const size_t low = kHexDigits.find(name[i + 1]);
        if (high == std::string_view::npos || low == std::string_view::npos)
            return false;
        packed[i / 2] = static_cast<char>(high << 4 | low);
    }
    return true;
}

std::string UnpackKey(std::string_view packed) {
    std::string name;
    name.reserve(kKeyDigits + kStoredExtension.size());
    for (const char byte : packed) {
        name += kHexDigits[static_cast<unsigned char>(byte) >> 4];
        name += kHexDigits[static_cast<unsigned char>(byte) & 0xF];
    }
    return name.append(kStoredExtension);
}

}  // namespace

TFileListModel::ResetGuard::ResetGuard(TFileListModel& model) : model_(model) {
    model_.beginResetModel();
    model_.items_.clear();
    model_.items_.shrink_to_fit();
    model_.names_.clear();
    model_.names_.shrink_to_fit();
    model_.stored_.clear();
    model_.stored_.shrink_to_fit();
    model_.folder_.clear();
}

TFileListModel::ResetGuard::~ResetGuard() {
    model_.endResetModel();
}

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

size_t TFileListModel::NameStart(int row) const {
    return row == 0 ? 0 : items_[static_cast<size_t>(row) - 1].nameEnd;
}

size_t TFileListModel::StoredStart(int row) const {
    return row == 0 ? 0 : items_[static_cast<size_t>(row) - 1].storedEnd & ~kFlags;
}

std::string_view TFileListModel::FileName(int row) const {
    const size_t start = NameStart(row);
    return std::string_view(names_).substr(start, items_[static_cast<size_t>(row)].nameEnd - start);
}

QString TFileListModel::Text(int row) const {
    const std::string_view name = FileName(row);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

UTDataRec TFileListModel::Data(int row) const {
    const Item& item = items_[static_cast<size_t>(row)];
    const size_t start = StoredStart(row);
    const std::string_view stored =
        std::string_view(stored_).substr(start, (item.storedEnd & ~kFlags) - start);
    if (item.storedEnd & kWholePath)
        return UTDataRec{std::string(stored)};
    if (item.storedEnd & kPackedKey)
        return UTDataRec{folder_ + UnpackKey(stored)};
    return UTDataRec{folder_ + std::string(stored)};
}

// The blocks are reached through 30- and 32-bit offsets; a list that outgrows them is out of
// room as the classic list control is, with its message.
void TFileListModel::CheckRoom(size_t nameBytes, size_t storedBytes) const {
    if (names_.size() + nameBytes > std::numeric_limits<uint32_t>::max() ||
        stored_.size() + storedBytes > ~kFlags ||
        items_.size() >= static_cast<size_t>(std::numeric_limits<int>::max())) {
        throw std::runtime_error("Unable to insert an item");
    }
}

void TFileListModel::Add(std::string_view fileName, std::string_view storedPath) {
    CheckRoom(fileName.size(), storedPath.size());
    uint32_t flags = kWholePath;
    std::array<char, kKeyDigits / 2> packed;
    if (!folder_.empty() && storedPath.starts_with(folder_)) {
        storedPath.remove_prefix(folder_.size());
        flags = 0;
        if (PackKey(storedPath, packed)) {
            storedPath = std::string_view(packed.data(), packed.size());
            flags = kPackedKey;
        }
    }
    names_.append(fileName);
    stored_.append(storedPath);
    items_.push_back(
        {static_cast<uint32_t>(names_.size()), static_cast<uint32_t>(stored_.size()) | flags});
}

void TFileListModel::AddLoaded(std::string_view fileName, std::string_view storedPath,
                               std::string_view folder) {
    if (items_.empty())
        folder_ = folder;
    Add(fileName, storedPath);
}

void TFileListModel::Append(std::string_view fileName, std::string_view storedPath) {
    CheckRoom(fileName.size(), storedPath.size());  // before the views are told of a new row
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    Add(fileName, storedPath);
    endInsertRows();
}

}  // namespace varnhold
