#pragma once

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QFileSystemModel;
class QLineEdit;
class QTreeView;

namespace varnhold {

// A modal folder picker like the classic "browse for folder" box: the prompt above a tree of
// the file system's folders, with OK and Cancel. It opens on the same tree every time with no
// folder chosen, takes only folders, and keeps nothing afterwards: no settings, no history,
// no last folder (the desktop's file dialog writes all three to a settings file of its own).
// Given a file name, it picks a file to write instead: the folder in the tree and the name in
// a field below it, which opens with that name. It opens no larger than the screen it is on
// (less the panels), frame and all, and wholly on it.
class FolderPicker : public QDialog {
    Q_OBJECT
public:
    FolderPicker(QWidget* parent, const QString& prompt, const QString& fileName = QString());
    // The chosen folder's path; empty while none is chosen.
    QString ChosenFolder() const;
    // With a file name: the chosen folder's path and the name in the field; empty while no
    // folder is chosen or the field holds no plain file name.
    QString ChosenFile() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateOk();
    void FitToScreen();

    QFileSystemModel* folders_;
    QTreeView* tree_;
    QLineEdit* name_ = nullptr;  // with a file name only
    QDialogButtonBox* buttons_;
};

}  // namespace varnhold
