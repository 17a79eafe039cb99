#pragma once

#include <QPointer>
#include <QWidget>

#include "dialogs.h"

namespace varnhold {

// The real dialogs: Qt's message box, the desktop's folder picker and a progress dialog,
// all modal over `parent`.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent) : parent_(parent) {}
    DialogButton ShowMessage(const MessageRequest& request) override;
    std::optional<std::string> SelectFolder(const std::string& prompt) override;
    std::unique_ptr<Progress> StartProgress(const std::string& title, int total) override;

private:
    QPointer<QWidget> parent_;
};

}  // namespace varnhold
