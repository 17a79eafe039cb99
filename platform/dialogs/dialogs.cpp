/*
 * Builds every message box the program shows and hands each to Dialogs::ShowMessage. A question
 * about one file in a run switches between two and five buttons depending on whether more files
 * follow. FailureReport keeps an error box small: at most kShownLines lines, each long one
 * shortened around "…", a count of the rest, and the whole list in the details once anything was
 * hidden.
 */
#include "platform/dialogs/dialogs.h"

namespace varnhold {

void ShowInformation(Dialogs& dialogs, const std::string& text) {
    dialogs.ShowMessage({"Information", text, MessageKind::Information});
}

bool Confirm(Dialogs& dialogs, const std::string& question) {
    // Escape answers No, so closing the box returns false.
    return dialogs.ShowMessage({"Confirm",
                                question,
                                MessageKind::Question,
                                {DialogButton::Yes, DialogButton::No},
                                DialogButton::Yes,
                                DialogButton::No}) == DialogButton::Yes;
}

DialogButton AskOfOneInRun(Dialogs& dialogs, const std::string& question,
                           const std::string& details, bool moreToCome) {
    MessageRequest request{"Confirm",
                           question,
                           MessageKind::Question,
                           {DialogButton::Yes, DialogButton::No},
                           DialogButton::Yes,
                           DialogButton::No};
    request.informative = details;
    // Without more files to come, the request keeps Yes and No and Escape answers No.
    if (moreToCome) {
        request.buttons = {DialogButton::Yes, DialogButton::YesToAll, DialogButton::No,
                           DialogButton::NoToAll, DialogButton::Cancel};
        request.escapeButton = DialogButton::Cancel;
    }
    return dialogs.ShowMessage(request);
}

void ShowError(Dialogs& dialogs, const std::string& text) {
    dialogs.ShowMessage({"Varnhold", text, MessageKind::Error});
}

namespace {

// How much of a list of failures the box itself shows: the first lines, each at most about
// kShownLineBytes bytes long.
constexpr size_t kShownLines = 10;
constexpr size_t kShownLineBytes = 80;

// A position at or before `at` where a UTF-8 character starts.
size_t CharacterStart(const std::string& text, size_t at) {
    // Steps back over UTF-8 continuation bytes (10xxxxxx) so a cut never splits a character; it
    // stops at 0.
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        --at;
    return at;
}

// The line whole, or, when too long, its start and its end with "…" between: the name's start
// and the reason after it stay readable.
std::string ShownLine(const std::string& line) {
    if (line.size() <= kShownLineBytes)
        return line;
    // For a 200-byte ASCII line the head is bytes 0 to 39 and the tail starts at 160, giving 40 +
    // 3 + 40 = 83 bytes.
    const size_t headEnd = CharacterStart(line, kShownLineBytes / 2);
    const size_t tailStart = CharacterStart(line, line.size() - kShownLineBytes / 2);
    return line.substr(0, headEnd) + "\xE2\x80\xA6" + line.substr(tailStart);  // "…"
}

}  // namespace

MessageRequest FailureReport(const std::string& heading, const std::vector<std::string>& lines) {
    MessageRequest request{"Varnhold", heading, MessageKind::Error};
    bool cut = false;
    for (size_t i = 0; i < lines.size() && i < kShownLines; ++i) {
        const std::string shown = ShownLine(lines[i]);
        cut = cut || shown.size() != lines[i].size();
        request.text += "\n" + shown;
    }
    // With 13 lines the box shows the first 10, then "and 3 more".
    if (lines.size() > kShownLines)
        request.text += "\nand " + std::to_string(lines.size() - kShownLines) + " more";
    // The details stay empty when every line was shown in full.
    if (cut || lines.size() > kShownLines) {
        // The details hold the lines unshortened, joined by newlines with none before the first.
        for (const std::string& line : lines) {
            if (!request.details.empty())
                request.details += '\n';
            request.details += line;
        }
    }
    return request;
}

void ShowFailures(Dialogs& dialogs, const std::string& heading,
                  const std::vector<std::string>& lines) {
    dialogs.ShowMessage(FailureReport(heading, lines));
}

std::string ErrorBoxText(const std::string& message) {
    // As in ShowError's sibling helpers, "?" and digits sort after "." and so get a full stop too.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

}  // namespace varnhold
