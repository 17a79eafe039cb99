#include "ui/file_list_model.h"

#include <QMetaObject>
#include <algorithm>
#include <cstdint>
#include <utility>

#include "catalog/package_files.h"
#include "game/purge_day.h"
#include "platform/text/printable_text.h"
#include "platform/time/calendar_day.h"
#include "ui/file_contents.h"

namespace varnhold {

namespace {

// A name far longer than the list could ever show is drawn and tipped only in part: laying out
// megabytes of text would freeze the window. The item keeps its whole name.
constexpr qsizetype kShownCharacters = 1024;

// The text of a name's first kShownCharacters characters, with "…" where it goes on. Names
// come from servers: what could turn, split or recolour the line is shown escaped, as
// varnhold-cli shows it.
QString ShownPart(std::string_view name) {
    // Four bytes at most per character: converting that much is enough, however long the name.
    const std::string_view head = name.substr(0, 4 * kShownCharacters);
    const std::string printable = PrintableText(head);
    QString text = QString::fromUtf8(printable.data(), static_cast<qsizetype>(printable.size()));
    if (text.size() > kShownCharacters || head.size() < name.size())
        return text.left(kShownCharacters) + QChar(0x2026);
    return text;
}

QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A read of a file's contents waits while later ones are asked for, as the mouse moves over
// the list; it is dropped unless it is one of the last this many asked for.
constexpr uint64_t kReadsKept = 2;

}  // namespace

TFileListModel::TFileListModel(QObject* parent) : QAbstractListModel(parent) {
    // One file at a time: the row the mouse rests on is read soon, and the window's thread and
    // the states' threads keep their cores.
    contentsReads_.setMaxThreadCount(1);
}

TFileListModel::~TFileListModel() {
    // The reads hand their results to this model: none may be left running.
    contentsReads_.clear();
    contentsReads_.waitForDone();
    StopStates();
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
    if (role == kEmblemRole)
        return static_cast<int>(EmblemOf(index.row()));
    if (role == Qt::ToolTipRole)
        return StateText(index.row());
    if (role == Qt::AccessibleDescriptionRole)
        return StateText(index.row()).replace('\n', ". ");
    if (role == kFactsRole || role == kPictureRole) {
        const ShownContents* kept = PictureCache::Shared().Find(ContentsKey(index.row()));
        if (role == kFactsRole)
            return kept != nullptr ? kept->facts : QStringList();
        return kept != nullptr ? kept->pictureUrl : QString();
    }
    return {};
}

ItemEmblem TFileListModel::EmblemOf(int row) const {
    if (!states_.Known(static_cast<size_t>(row)))
        return ItemEmblem::None;
    const CachedFileState state = states_.Get(static_cast<size_t>(row));
    if (state.damaged)
        return ItemEmblem::Damaged;
    if (state.installed != InstallState::Same && state.purgeDay &&
        PurgeIsDue(*state.purgeDay, LocalToday(), kPurgeWarningDays)) {
        return ItemEmblem::PurgeSoon;
    }
    if (state.installed == InstallState::Other || state.installed == InstallState::Damaged)
        return ItemEmblem::OtherVersion;
    if (state.installed == InstallState::Same)
        return ItemEmblem::Installed;
    return ItemEmblem::None;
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
    return Utf8(FileName(row));
}

UTDataRec TFileListModel::Data(int row) const {
    return items_.Data(static_cast<size_t>(row));
}

void TFileListModel::Take(FileListItems items) {
    StopStates();  // the scan reads the items it is handed
    beginResetModel();
    items_ = std::move(items);
    ++itemsGeneration_;  // a read under way may have been of another item of that row
    states_.Reset(items_.size());
    unknown_ = items_.size();
    endResetModel();
}

void TFileListModel::Append(std::string_view fileName, std::string_view storedPath) {
    items_.CheckRoom(fileName.size(), storedPath.size());  // before the views are told of a new row
    StopStates();
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    items_.Add(fileName, storedPath);
    states_.Grow(items_.size());
    ++unknown_;
    endInsertRows();
    if (game_)
        RefreshStates({});
}

void TFileListModel::WorkOutStates(const GameInstall& game) {
    StopStates();
    game_ = std::make_unique<GameInstall>(game);
    states_.Reset(items_.size());
    unknown_ = items_.size();
    if (!items_.empty())
        StartStates({});
}

void TFileListModel::RefreshStates(const std::vector<int>& rows) {
    if (!game_)
        return;
    StopStates();
    std::vector<uint32_t> wanted;
    std::vector<bool> listed(items_.size(), false);
    for (const int row : rows) {
        if (row >= 0 && static_cast<size_t>(row) < items_.size() && !listed[row]) {
            listed[row] = true;
            wanted.push_back(static_cast<uint32_t>(row));
        }
    }
    for (size_t row = 0; row < items_.size(); ++row) {
        if (!states_.Known(row) && !listed[row])
            wanted.push_back(static_cast<uint32_t>(row));
    }
    if (!wanted.empty())
        StartStates(std::move(wanted));
}

bool TFileListModel::StatesKnown() const {
    return unknown_ == 0;
}

void TFileListModel::StopStates() {
    scan_.reset();
    ++generation_;  // what the stopped scan handed over but was not taken yet is stale
}

void TFileListModel::StartStates(std::vector<uint32_t> rows) {
    const uint64_t generation = generation_;
    scan_ = std::make_unique<StateScan>(
        items_, *game_, std::move(rows), this,
        [this, generation](auto results) { Deliver(generation, std::move(results)); });
}

void TFileListModel::Deliver(uint64_t generation, std::vector<StateScan::Result> results) {
    if (generation != generation_ || results.empty())
        return;
    // Only the rows whose state is another than before are told: a scan of rows that changed
    // on disk leaves the others as they are drawn.
    uint32_t first = UINT32_MAX;
    uint32_t last = 0;
    for (const StateScan::Result& result : results) {
        if (!states_.Known(result.row) && unknown_ > 0)
            --unknown_;
        if (states_.Set(result.row, result.state)) {
            first = std::min(first, result.row);
            last = std::max(last, result.row);
        }
    }
    if (first <= last) {
        emit dataChanged(index(static_cast<int>(first)), index(static_cast<int>(last)),
                         {kEmblemRole, Qt::ToolTipRole, Qt::AccessibleDescriptionRole});
    }
    if (unknown_ == 0)
        emit statesKnown();
}

// By the stored file's path, byte for byte, whatever its encoding.
QString TFileListModel::ContentsKey(int row) const {
    const std::string path = Data(row).CachePath;
    return "tip:" + QString::fromLatin1(path.data(), static_cast<qsizetype>(path.size()));
}

void TFileListModel::ReadContents(int row) {
    if (row < 0 || row >= rowCount())
        return;
    // Only packages hold anything to show; other files are not opened.
    if (FileKindOf(FileName(row), game_ ? game_->routing : ContentRouting()) != FileKind::Package)
        return;
    const QString key = ContentsKey(row);
    if (reading_.contains(key) || PictureCache::Shared().Find(key) != nullptr)
        return;
    reading_.insert(key);
    const uint64_t read = ++*lastRead_;
    contentsReads_.start([this, read, last = lastRead_, generation = itemsGeneration_, row, key,
                          path = Data(row).CachePath] {
        std::optional<ShownContents> contents;
        if (read + kReadsKept > last->load()) {
            try {
                contents = ReadTipContents(path);
            } catch (...) {
                contents = ShownContents();  // out of memory: nothing to show
            }
        }
        QMetaObject::invokeMethod(
            this,
            [this, generation, row, key, contents = std::move(contents)]() mutable {
                TakeContents(generation, row, key, std::move(contents));
            },
            Qt::QueuedConnection);
    });
}

void TFileListModel::TakeContents(uint64_t generation, int row, const QString& key,
                                  std::optional<ShownContents> contents) {
    reading_.remove(key);
    if (!contents)
        return;  // dropped: asked for again when the mouse comes back
    PictureCache::Shared().Put(key, std::move(*contents));
    if (generation != itemsGeneration_ || row >= rowCount() || ContentsKey(row) != key)
        return;
    emit dataChanged(index(row), index(row), {kFactsRole, kPictureRole});
    emit contentsRead(row);
}

QString TFileListModel::StateText(int row) const {
    if (row < 0 || !states_.Known(static_cast<size_t>(row)) || !game_)
        return {};
    return StateSentences(*game_, FileName(row), Data(row).CachePath,
                          states_.Get(static_cast<size_t>(row)))
        .join('\n');
}

QStringList StateSentences(const GameInstall& game, std::string_view name,
                           const std::string& storedPath, const CachedFileState& state) {
    const QString folder = Utf8(game.routing.ShippedFolderFor(name));
    QStringList lines;
    if (state.damaged) {
        const std::string problem = CachedFileStates(game).ProblemOf(name, storedPath);
        lines << "Damaged: " + Utf8(problem.empty() ? "the stored file cannot be read" : problem);
    }
    if (state.installed == InstallState::Same)
        lines << "Installed in " + folder;
    if (state.installed == InstallState::Other)
        lines << folder + " holds another version of this file";
    if (state.installed == InstallState::Damaged)
        lines << folder + " holds a damaged file of this name";
    if (state.installed != InstallState::Same && state.purgeDay) {
        const QString day = Utf8(DayText(*state.purgeDay));
        if (PurgeIsOverdue(*state.purgeDay, LocalToday()))
            lines << "The game deletes this cached file when it next starts: its purge day, " +
                         day + ", is past";
        else
            lines << "The game deletes this cached file on " + day +
                         " unless you play on a server that uses it";
    }
    return lines;
}

}  // namespace varnhold
