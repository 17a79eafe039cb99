#pragma once

#include <QAbstractListModel>
#include <string>
#include <string_view>

#include "catalog/ut_data_rec.h"
#include "ui/file_list_items.h"

namespace varnhold {

// The file list's rows over its FileListItems: each row shows an item's file name.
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

    // Replaces every item by `items`, read beforehand, as one reset of the model: views drop
    // every item, the selection and the current item.
    void Take(FileListItems items);
    // Appends one item now (views are told).
    void Append(std::string_view fileName, std::string_view storedPath);

private:
    FileListItems items_;
};

}  // namespace varnhold
