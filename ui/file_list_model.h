#pragma once

#include <QAbstractListModel>
#include <QSet>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/ut_data_rec.h"
#include "game/game_install.h"
#include "ui/file_list_items.h"
#include "ui/file_list_states.h"
#include "ui/item_emblem.h"
#include "ui/picture_cache.h"
#include "ui/state_scan.h"

namespace varnhold {

// The file list's rows over its FileListItems: each row shows an item's file name and, once it
// is known, its state (see FileListStates), worked out off the window's thread, and, once it is
// read (ReadContents, also off that thread), what the file holds: a map's facts and picture. A
// row's whole look is decided here, role by role (data): its text, its emblem, its state in
// words and its contents for the tip. The view draws what these say.
class TFileListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // An item's ItemEmblem, as an int.
    static constexpr int kEmblemRole = Qt::UserRole + 1;
    // What the file holds, once read: a map's "Title: ", "Author: " and "Players: " lines, as
    // plain text (a QStringList); none while not read or for a file with nothing to tell.
    static constexpr int kFactsRole = Qt::UserRole + 2;
    // The URL a rich text shows its picture by (see PictureCache); "" while not read or for a
    // file with no picture.
    static constexpr int kPictureRole = Qt::UserRole + 3;

    explicit TFileListModel(QObject* parent = nullptr);
    ~TFileListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // Qt::DisplayRole: the name as a line of text shows it (PrintableText: what could turn or
    // split it escaped), or its first part where a name is too long to lay out.
    // Qt::EditRole: the whole name. kEmblemRole: the emblem of its state today.
    // Qt::ToolTipRole: its state in words, one sentence a line, as plain text; "" while it is
    // not known or has nothing to tell. Qt::AccessibleDescriptionRole: the same on one line,
    // what a screen reader says of the row.
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The file name of an item, whole, as UTF-8 and as text.
    std::string_view FileName(int row) const;
    QString Text(int row) const;
    // The record of an item: its stored file's path.
    UTDataRec Data(int row) const;

    // Replaces every item by `items`, read beforehand, as one reset of the model: views drop
    // every item, the selection and the current item. Their states are not known.
    void Take(FileListItems items);
    // Appends one item now (views are told).
    void Append(std::string_view fileName, std::string_view storedPath);

    // Starts working out the items' states as the files of `game`, the game the items were
    // read from. Until it is called, items show no state.
    void WorkOutStates(const GameInstall& game);
    // Works out again the states of `rows` (their files were copied, say), and of every item
    // whose state is not known yet.
    void RefreshStates(const std::vector<int>& rows);
    // True once every item's state is known.
    bool StatesKnown() const;
    // The memory the items' states keep.
    size_t StateBytes() const { return states_.Bytes(); }

    // Starts reading what the package of `row` holds, off the window's thread, unless it is
    // kept in the shared PictureCache or being read; contentsRead(row) once it is kept. A read
    // asked for while later ones wait is dropped: only the rows asked about last are read.
    void ReadContents(int row);

signals:
    // Every item's state is known.
    void statesKnown();
    // What the file of `row` holds is read and kept (kFactsRole, kPictureRole).
    void contentsRead(int row);

private:
    ItemEmblem EmblemOf(int row) const;
    QString StateText(int row) const;
    void StopStates();
    void StartStates(std::vector<uint32_t> rows);
    void Deliver(uint64_t generation, std::vector<StateScan::Result> results);
    QString ContentsKey(int row) const;
    void TakeContents(uint64_t generation, int row, const QString& key,
                      std::optional<ShownContents> contents);

    FileListItems items_;
    FileListStates states_;
    std::unique_ptr<GameInstall> game_;  // the game the states are of; none until told
    std::unique_ptr<StateScan> scan_;
    uint64_t generation_ = 0;  // of the scan whose results are taken; earlier ones are stale
    size_t unknown_ = 0;       // items whose state is not known

    QThreadPool contentsReads_;  // stopped and waited for before the rest of the model goes
    std::shared_ptr<std::atomic<uint64_t>> lastRead_ = std::make_shared<std::atomic<uint64_t>>(0);
    QSet<QString> reading_;         // the keys of reads under way or waiting
    uint64_t itemsGeneration_ = 0;  // of the items a read's row number is of
};

// The state of the cached file `name` of `game` in words, one sentence an entry: what its tip
// and its details window say.
QStringList StateSentences(const GameInstall& game, std::string_view name,
                           const std::string& storedPath, const CachedFileState& state);

}  // namespace varnhold
