#pragma once

#include <QAbstractListModel>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ut_data_rec.h"

namespace varnhold {

// The items of the file list: for each cached file its file name and where its stored file is.
// A large cache costs little per item: the names and the stored files' names are kept in two
// blocks of text, an item is two offsets into them, and an item's UTDataRec is made when it is
// asked for. The stored files' folder is kept once, not in every item.
class TFileListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // The display text is the name, or its first part where a name is too long to lay out.
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The file name of an item, whole, as UTF-8 and as text.
    std::string_view FileName(int row) const;
    QString Text(int row) const;
    // The record of an item: its stored file's path.
    UTDataRec Data(int row) const;

    // Replaces every item by those `fill` appends with AddLoaded, as one reset of the model:
    // views drop every item, the selection and the current item. Should `fill` raise an error,
    // the items appended so far stay and the error goes on to the caller.
    template <typename Fill>
    void Replace(Fill&& fill) {
        ResetGuard guard(*this);
        fill();
    }
    // Appends an item while Replace's `fill` runs; `storedPath` is kept relative to `folder`
    // when it lies in it.
    void AddLoaded(std::string_view fileName, std::string_view storedPath, std::string_view folder);
    // Appends one item now (views are told).
    void Append(std::string_view fileName, std::string_view storedPath);

private:
    // Begins a reset and clears the items; ends the reset however the filling ends.
    class ResetGuard {
    public:
        explicit ResetGuard(TFileListModel& model);
        ~ResetGuard();
        ResetGuard(const ResetGuard&) = delete;
        ResetGuard& operator=(const ResetGuard&) = delete;

    private:
        TFileListModel& model_;
    };

    // Where an item's name and stored file end in their blocks. The stored file's entry holds
    // its name inside `folder_`, or (kWholePath) its whole path, or (kPackedKey) the 16 bytes
    // of a name the game makes, 32 upper-case hex digits and ".uxx", at half the size.
    struct Item {
        uint32_t nameEnd;
        uint32_t storedEnd;
    };
    static constexpr uint32_t kWholePath = 0x80000000u;
    static constexpr uint32_t kPackedKey = 0x40000000u;
    static constexpr uint32_t kFlags = kWholePath | kPackedKey;

    void CheckRoom(size_t nameBytes, size_t storedBytes) const;
    void Add(std::string_view fileName, std::string_view storedPath);
    size_t NameStart(int row) const;
    size_t StoredStart(int row) const;

    std::string folder_;  // the stored files' folder of the items loaded last
    std::string names_;
    std::string stored_;
    std::vector<Item> items_;
};

}  // namespace varnhold
