#include "platform/dialogs/qt_folder_picker.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace varnhold {

FolderPicker::FolderPicker(QWidget* parent, const QString& prompt, const QString& fileName)
    : QDialog(parent),
      folders_(new QFileSystemModel(this)),
      tree_(new QTreeView(this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
    setWindowTitle(prompt);
    setModal(true);

    auto* label = new QLabel(prompt, this);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);

    // Folders only, hidden ones too: a Wine prefix, where the game usually is, is hidden.
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::Drives);
    folders_->setReadOnly(true);
    folders_->setRootPath(QDir::rootPath());
    tree_->setModel(folders_);
    for (int column = 1; column < folders_->columnCount(); ++column)
        tree_->hideColumn(column);
    tree_->setHeaderHidden(true);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The tree opens down to the home folder, so it is in sight; nothing is chosen yet.
    for (QModelIndex folder = folders_->index(QDir::homePath()).parent(); folder.isValid();
         folder = folder.parent()) {
        tree_->expand(folder);
    }

    buttons_->button(QDialogButtonBox::Ok)->setEnabled(false);
    connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &FolderPicker::UpdateOk);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(tree_);
    if (!fileName.isNull()) {
        name_ = new QLineEdit(fileName, this);
        connect(name_, &QLineEdit::textChanged, this, &FolderPicker::UpdateOk);
        layout->addWidget(name_);
    }
    layout->addWidget(buttons_);
    resize(360, 420);
}

void FolderPicker::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FitToScreen();
    // The frame's size is known once the window is on the screen: fitted again with it.
    QTimer::singleShot(0, this, &FolderPicker::FitToScreen);
}

// At twice the scale the picker's 420 pixels are 840, more than some screens have: it shrinks
// to the screen's available area, its OK and Cancel always in sight.
void FolderPicker::FitToScreen() {
    const QScreen* screen = this->screen();
    if (screen == nullptr)
        return;
    const QRect available = screen->availableGeometry();
    const QSize frame = frameGeometry().size() - geometry().size();
    const QSize most = available.size() - frame;
    if (width() > most.width() || height() > most.height())
        resize(size().boundedTo(most));
    QRect placed = frameGeometry();
    placed.moveLeft(std::clamp(placed.left(), available.left(),
                               std::max(available.left(), available.right() - placed.width() + 1)));
    placed.moveTop(std::clamp(placed.top(), available.top(),
                              std::max(available.top(), available.bottom() - placed.height() + 1)));
    if (placed.topLeft() != frameGeometry().topLeft())
        move(placed.topLeft());
}

void FolderPicker::UpdateOk() {
    buttons_->button(QDialogButtonBox::Ok)
        ->setEnabled(name_ != nullptr ? !ChosenFile().isEmpty() : !ChosenFolder().isEmpty());
}

QString FolderPicker::ChosenFile() const {
    const QString folder = ChosenFolder();
    const QString name = name_ != nullptr ? name_->text() : QString();
    // A plain name only: nothing that leads into another folder.
    if (folder.isEmpty() || name.isEmpty() || name == "." || name == ".." || name.contains('/') ||
        name.contains('\\'))
        return QString();
    return folder.endsWith('/') ? folder + name : folder + "/" + name;
}

QString FolderPicker::ChosenFolder() const {
    const QModelIndexList chosen = tree_->selectionModel()->selectedRows();
    return chosen.isEmpty() ? QString() : folders_->filePath(chosen.front());
}

}  // namespace varnhold
