#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/dialogs/dialogs.h"

namespace varnhold {

class QtProgress;

// The real dialogs: Qt's message box, a folder picker (with a file name for saving) and a
// progress dialog, all modal over
// `parent`. Message boxes stand in the centre of the screen, wherever the window is; while one
// is up, a transfer's progress dialog steps aside and its clock stops.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent) : parent_(parent) {}
    DialogButton ShowMessage(const MessageRequest& request) override;
    std::optional<std::string> SelectFolder(const std::string& prompt) override;
    std::optional<std::string> SelectSaveFile(const std::string& prompt,
                                              const std::string& suggestedName) override;
    std::unique_ptr<Progress> StartProgress(const std::string& title, int total) override;

private:
    friend class QtProgress;
    QPointer<QWidget> parent_;
    QtProgress* progress_ = nullptr;  // the transfer's progress, while one runs
};

}  // namespace varnhold
