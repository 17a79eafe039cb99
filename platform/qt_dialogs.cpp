/*
 * Puts the Dialogs interface onto Qt widgets. Each request becomes a QMessageBox, a QFileDialog or
 * a QProgressDialog over the stored parent, which turns null if that widget is destroyed. The
 * outcome is then handed back in the shared types. The ToQt overloads map buttons and message
 * kinds to Qt's.
 */
#include "qt_dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

namespace varnhold {

namespace {

// DialogButton::None, and any value outside the listed cases, gives NoButton.
QMessageBox::StandardButton ToQt(DialogButton button) {
    switch (button) {
        case DialogButton::Ok:
            return QMessageBox::Ok;
        case DialogButton::Yes:
            return QMessageBox::Yes;
        case DialogButton::No:
            return QMessageBox::No;
        case DialogButton::None:
            break;
    }
    return QMessageBox::NoButton;
}

// Error is shown with Qt's Critical icon; a value outside the enum falls through to NoIcon.
QMessageBox::Icon ToQt(MessageKind kind) {
    switch (kind) {
        case MessageKind::Information:
            return QMessageBox::Information;
        case MessageKind::Question:
            return QMessageBox::Question;
        case MessageKind::Error:
            return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

// Shows itself only once the transfer has taken about a second, so quick copies stay silent.
class QtProgress : public Progress {
public:
    QtProgress(QWidget* parent, const std::string& title, int total) : dialog_(parent) {
        dialog_.setWindowTitle(QString::fromStdString(title));
        dialog_.setWindowModality(Qt::ApplicationModal);
        dialog_.setCancelButtonText(QProgressDialog::tr("Cancel"));
        dialog_.setRange(0, total);
        // With both off, reaching `total` neither hides nor resets the dialog; it goes away only
        // when the QtProgress is destroyed.
        dialog_.setAutoClose(false);
        dialog_.setAutoReset(false);
        dialog_.reset();  // stops the dialog's own timer: Step decides when it shows
        timer_.start();
    }

    // Returns false once the user has cancelled. Example: a Step 400 ms after construction only
    // checks for a cancel. One at 1200 ms shows the dialog, and from then on each Step sets label
    // and value and processes events, which is what lets a Cancel click arrive.
    bool Step(const std::string& text, int index) override {
        if (dialog_.wasCanceled())
            return false;
        if (!dialog_.isVisible() && timer_.elapsed() >= 1000)
            dialog_.show();
        if (dialog_.isVisible()) {
            dialog_.setLabelText(QString::fromStdString(text));
            dialog_.setValue(index);
            QApplication::processEvents();
        }
        return !dialog_.wasCanceled();
    }

private:
    QProgressDialog dialog_;
    QElapsedTimer timer_;
};

}  // namespace

DialogButton QtDialogs::ShowMessage(const MessageRequest& request) {
    QMessageBox box(ToQt(request.kind), QString::fromStdString(request.title),
                    QString::fromStdString(request.text), QMessageBox::NoButton, parent_);
    box.setTextFormat(Qt::PlainText);  // names from the index are shown as they are
    for (DialogButton button : request.buttons)
        box.addButton(ToQt(button));
    box.setDefaultButton(ToQt(request.defaultButton));
    box.setEscapeButton(ToQt(request.escapeButton));
    // Once exec returns, the clicked button is matched against the QPushButton made for each
    // requested button, in request order.
    box.exec();
    for (DialogButton button : request.buttons) {
        if (box.clickedButton() == box.button(ToQt(button)))
            return button;
    }
    // No requested button matched, as when the box closes some other way, so the request's escape
    // button stands for the answer.
    return request.escapeButton;
}

std::optional<std::string> QtDialogs::SelectFolder(const std::string& prompt) {
    QFileDialog dialog(parent_, QString::fromStdString(prompt));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // Hidden folders too: the native game installs under ~/.local and keeps its cache in ~/.utpg.
    dialog.setFilter(dialog.filter() | QDir::Hidden);
    // A cancelled dialog or an empty selection gives nullopt; only the first selected path is
    // used.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString folder = dialog.selectedFiles().front();
    if (folder.isEmpty())
        return std::nullopt;
    return folder.toStdString();
}

std::unique_ptr<Progress> QtDialogs::StartProgress(const std::string& title, int total) {
    return std::make_unique<QtProgress>(parent_, title, total);
}

}  // namespace varnhold
