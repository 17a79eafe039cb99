/*
 * Builds the program's standard boxes through Dialogs::ShowMessage: an information box, a Yes/No
 * question that is true only when Yes closed it, and an error box titled Varnhold.
 */
#include "dialogs.h"

namespace varnhold {

void ShowInformation(Dialogs& dialogs, const std::string& text) {
    dialogs.ShowMessage({"Information", text, MessageKind::Information});
}

bool Confirm(Dialogs& dialogs, const std::string& question) {
    return dialogs.ShowMessage({"Confirm",
                                question,
                                MessageKind::Question,
                                {DialogButton::Yes, DialogButton::No},
                                DialogButton::Yes,
                                DialogButton::No}) == DialogButton::Yes;
}

void ShowError(Dialogs& dialogs, const std::string& text) {
    dialogs.ShowMessage({"Varnhold", text, MessageKind::Error});
}

std::string ErrorBoxText(const std::string& message) {
    // The last byte is compared unsigned, so a message ending in a letter, a digit or UTF-8 gets a
    // full stop, while one ending in ".", "!" or ")" keeps its end.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

}  // namespace varnhold
