#include "platform/dialogs/qt_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>

#include "platform/dialogs/qt_folder_picker.h"

namespace varnhold {

namespace {

QMessageBox::StandardButton ToQt(DialogButton button) {
    switch (button) {
        case DialogButton::Ok:
            return QMessageBox::Ok;
        case DialogButton::Yes:
            return QMessageBox::Yes;
        case DialogButton::No:
            return QMessageBox::No;
        case DialogButton::YesToAll:
            return QMessageBox::YesToAll;
        case DialogButton::NoToAll:
            return QMessageBox::NoToAll;
        case DialogButton::Cancel:
            return QMessageBox::Cancel;
        case DialogButton::None:
            break;
    }
    return QMessageBox::NoButton;
}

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

// A message box that stands in the centre of the screen its owner is on (or the primary
// screen), not over its owner: the classic message dialog's place, even before the window has
// been placed.
class ScreenCentredBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);  // settles the box's size
        const QWidget* owner = parentWidget();
        const QScreen* screen = owner != nullptr ? owner->screen() : this->screen();
        if (screen == nullptr)
            return;
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
};

}  // namespace

// Shows itself only once the transfer has taken about a second, so quick copies stay silent.
// The time a question is up does not count, and the dialog is hidden while the question is up:
// it never covers a question nor stands behind one.
class QtProgress : public Progress {
public:
    QtProgress(QtDialogs& owner, const std::string& title, int total)
        : owner_(owner), dialog_(owner.parent_) {
        dialog_.setWindowTitle(QString::fromStdString(title));
        dialog_.setWindowModality(Qt::ApplicationModal);
        dialog_.setCancelButtonText(QProgressDialog::tr("Cancel"));
        dialog_.setRange(0, total);
        dialog_.setAutoClose(false);
        dialog_.setAutoReset(false);
        dialog_.reset();  // stops the dialog's own timer: Step decides when it shows
        clock_.start();
        owner_.progress_ = this;
    }
    ~QtProgress() override {
        if (owner_.progress_ == this)
            owner_.progress_ = nullptr;
    }

    bool Step(const std::string& text, int index) override {
        if (dialog_.wasCanceled())
            return false;
        ShowOnceDue();
        if (dialog_.isVisible()) {
            dialog_.setLabelText(QString::fromStdString(text));
            if (!byBytes_)
                dialog_.setValue(index);
            QApplication::processEvents();
        }
        return !dialog_.wasCanceled();
    }

    bool Advance(uint64_t done, uint64_t total) override {
        if (dialog_.wasCanceled())
            return false;
        if (!byBytes_) {
            byBytes_ = true;
            dialog_.setRange(0, kBarSteps);
        }
        ShowOnceDue();
        if (dialog_.isVisible()) {
            const double part = total == 0 ? 1.0 : static_cast<double>(done) / total;
            dialog_.setValue(static_cast<int>(std::min(part, 1.0) * kBarSteps));
            QApplication::processEvents();
        }
        return !dialog_.wasCanceled();
    }

    // A question is about to be asked, or has been answered.
    void Pause() {
        spent_ = Elapsed();
        clock_.invalidate();
        hiddenForQuestion_ = dialog_.isVisible();
        if (hiddenForQuestion_)
            dialog_.hide();
    }
    void Resume() {
        clock_.start();
        if (hiddenForQuestion_)
            dialog_.show();
        hiddenForQuestion_ = false;
    }

private:
    // The bar's steps once it shows bytes: fine enough to move on every tick of a large file.
    static constexpr int kBarSteps = 10000;

    qint64 Elapsed() const { return spent_ + (clock_.isValid() ? clock_.elapsed() : 0); }
    void ShowOnceDue() {
        if (!dialog_.isVisible() && Elapsed() >= 1000)
            dialog_.show();
    }

    QtDialogs& owner_;
    QProgressDialog dialog_;
    QElapsedTimer clock_;  // running while no question is up
    qint64 spent_ = 0;     // milliseconds counted before the last question
    bool hiddenForQuestion_ = false;
    bool byBytes_ = false;  // the bar shows bytes, not files
};

DialogButton QtDialogs::ShowMessage(const MessageRequest& request) {
    ScreenCentredBox box(ToQt(request.kind), QString::fromStdString(request.title),
                         QString::fromStdString(request.text), QMessageBox::NoButton, parent_);
    box.setTextFormat(Qt::PlainText);  // names from the index are shown as they are
    for (DialogButton button : request.buttons)
        box.addButton(ToQt(button));
    box.setDefaultButton(ToQt(request.defaultButton));
    box.setEscapeButton(ToQt(request.escapeButton));
    if (!request.informative.empty())
        box.setInformativeText(QString::fromStdString(request.informative));
    if (!request.details.empty())
        box.setDetailedText(QString::fromStdString(request.details));
    QtProgress* const progress = progress_;
    if (progress != nullptr)
        progress->Pause();
    box.exec();
    if (progress != nullptr && progress_ == progress)
        progress->Resume();
    for (DialogButton button : request.buttons) {
        if (box.clickedButton() == box.button(ToQt(button)))
            return button;
    }
    return request.escapeButton;
}

std::optional<std::string> QtDialogs::SelectFolder(const std::string& prompt) {
    FolderPicker picker(parent_, QString::fromStdString(prompt));
    if (picker.exec() != QDialog::Accepted || picker.ChosenFolder().isEmpty())
        return std::nullopt;
    // Qt gives "/" between folders everywhere; Windows shows and joins paths with "\".
    return QDir::toNativeSeparators(picker.ChosenFolder()).toStdString();
}

// The folder picker with a file name: Qt's file dialog would keep its last folder and history
// in a settings file, and Varnhold keeps none.
std::optional<std::string> QtDialogs::SelectSaveFile(const std::string& prompt,
                                                     const std::string& suggestedName) {
    FolderPicker picker(parent_, QString::fromStdString(prompt),
                        QString::fromStdString(suggestedName));
    if (picker.exec() != QDialog::Accepted || picker.ChosenFile().isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(picker.ChosenFile()).toStdString();
}

std::unique_ptr<Progress> QtDialogs::StartProgress(const std::string& title, int total) {
    return std::make_unique<QtProgress>(*this, title, total);
}

}  // namespace varnhold
