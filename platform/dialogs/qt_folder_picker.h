#pragma once

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QFileSystemModel;
class QTreeView;

namespace varnhold {

// A modal folder picker like the classic "browse for folder" box: the prompt above a tree of
// the file system's folders, with OK and Cancel. It opens on the same tree every time with no
// folder chosen, takes only folders, and keeps nothing afterwards: no settings, no history,
// no last folder (the desktop's file dialog writes all three to a settings file of its own).
class FolderPicker : public QDialog {
    Q_OBJECT
public:
    FolderPicker(QWidget* parent, const QString& prompt);
    // The chosen folder's path; empty while none is chosen.
    QString ChosenFolder() const;

private:
    QFileSystemModel* folders_;
    QTreeView* tree_;
    QDialogButtonBox* buttons_;
};

}  // namespace varnhold
