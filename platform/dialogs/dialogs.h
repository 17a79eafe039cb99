#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varnhold {

enum class MessageKind { Information, Question, Error };
enum class DialogButton { None, Ok, Yes, No, YesToAll, NoToAll, Cancel };

// One modal message box: what it says and which buttons it offers.
struct MessageRequest {
    std::string title;
    std::string text;
    MessageKind kind = MessageKind::Information;
    std::vector<DialogButton> buttons{DialogButton::Ok};
    DialogButton defaultButton = DialogButton::Ok;
    DialogButton escapeButton = DialogButton::Ok;  // the answer when the box is closed
    std::string details = "";                      // more text, shown on request; empty for none
    std::string informative = "";  // words under the text, in the box itself; empty for none
};

// Progress of a long transfer, shown only once it has run for about a second.
class Progress {
public:
    virtual ~Progress() = default;
    // Announces item `index` (from 0) of the total; false when the user asked to stop.
    virtual bool Step(const std::string& text, int index) = 0;
    // The bytes done so far of the whole run's `total`, told several times a second while a
    // file is copied; from then on the bar shows bytes. False when the user asked to stop.
    virtual bool Advance(uint64_t done, uint64_t total) = 0;
};

// Everything the window asks the user through: message boxes, the folder picker, the file
// picker for saving and the progress dialog. The real one shows Qt's dialogs; tests script the
// answers.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Returns the button that closed the box (escapeButton when it was closed otherwise).
    virtual DialogButton ShowMessage(const MessageRequest& request) = 0;
    // A modal folder picker titled with `prompt`; nullopt when cancelled.
    virtual std::optional<std::string> SelectFolder(const std::string& prompt) = 0;
    // A modal picker of a file to write, titled with `prompt`, offering `suggestedName`; the
    // chosen path, or nullopt when cancelled. It does not ask about a file already there.
    virtual std::optional<std::string> SelectSaveFile(const std::string& prompt,
                                                      const std::string& suggestedName) = 0;
    virtual std::unique_ptr<Progress> StartProgress(const std::string& title, int total) = 0;
};

// The boxes the program shows, built once here so every caller says them the same way.
void ShowInformation(Dialogs& dialogs, const std::string& text);
bool Confirm(Dialogs& dialogs, const std::string& question);
// A question asked of one file in a run of several, `details` under it: Yes and No for the last
// file of the run; Yes, Yes to All, No, No to All and Cancel while more files remain, Escape
// then answering Cancel. Yes is the default either way.
DialogButton AskOfOneInRun(Dialogs& dialogs, const std::string& question,
                           const std::string& details, bool moreToCome);
void ShowError(Dialogs& dialogs, const std::string& text);
// An error box listing failures under a heading, one per line. However many there are and
// however long, the box stays small enough for the screen: it shows the first lines, each cut
// to a readable length, and "and N more"; the whole list is then in the box's details.
void ShowFailures(Dialogs& dialogs, const std::string& heading,
                  const std::vector<std::string>& lines);
// What ShowFailures shows.
MessageRequest FailureReport(const std::string& heading, const std::vector<std::string>& lines);
// The text of the error box for an error raised in a handler: the message, with a full stop
// added when it is not empty and its last character sorts after ".".
std::string ErrorBoxText(const std::string& message);

}  // namespace varnhold
