/*
 * Checks the standard message boxes and the error-report builder. ErrorBoxText decides whether a
 * message gets a closing full stop. ShowInformation, Confirm and ShowError send MessageRequests to
 * a ScriptedDialogs, which records each request in order and answers questions from the answers
 * queued on it. FailureReport lists at most ten failure lines in the box's text and keeps the
 * whole list in its details.
 */
#include "platform/dialogs/dialogs.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_dialogs.h"

namespace varnhold {
namespace {

// By byte value, a space, quotes, parentheses and '.' itself all sort at or before '.', so those
// messages stay as they are. Letters, digits, '/' and the high byte that ends the two-byte letter
// sort after it and gain a stop. An empty message stays empty.
TEST(ErrorBoxTextTest, AddsAFullStopOnlyAfterCharactersThatSortAfterIt) {
    const std::pair<std::string, std::string> cases[] = {
        {"Invalid data type for 'Folder'", "Invalid data type for 'Folder'"},
        {"Unable to insert an item", "Unable to insert an item."},
        {"Disk full", "Disk full."},
        {"Code 42", "Code 42."},
        {"Ends in a space ", "Ends in a space "},
        {"Quoted \"x\"", "Quoted \"x\""},
        {"(aside)", "(aside)"},
        {"Done.", "Done."},
        {"Path /", "Path /."},
        {"Caf\xC3\xA9", "Caf\xC3\xA9."},
        {"", ""},
    };
    for (const auto& [message, shown] : cases)
        EXPECT_EQ(ErrorBoxText(message), shown) << message;
}

TEST(DialogsTest, TheStandardBoxes) {
    ScriptedDialogs dialogs;
    ShowInformation(dialogs, "You do not have any cached files on your system.");
    // The queued No answers the next question, so Confirm returns false without the question being
    // noted as unscripted.
    dialogs.NextAnswer(DialogButton::No);
    EXPECT_FALSE(Confirm(dialogs, "Replace?"));
    ShowError(dialogs, "Broken");
    // The three requests are recorded in the order the calls were made.
    ASSERT_EQ(dialogs.Messages().size(), 3u);

    const MessageRequest& info = dialogs.Messages()[0];
    EXPECT_EQ(info.title, "Information");
    EXPECT_EQ(info.kind, MessageKind::Information);
    EXPECT_EQ(info.buttons, std::vector<DialogButton>{DialogButton::Ok});

    const MessageRequest& question = dialogs.Messages()[1];
    EXPECT_EQ(question.title, "Confirm");
    EXPECT_EQ(question.kind, MessageKind::Question);
    EXPECT_EQ(question.buttons, (std::vector<DialogButton>{DialogButton::Yes, DialogButton::No}));
    EXPECT_EQ(question.defaultButton, DialogButton::Yes);
    EXPECT_EQ(question.escapeButton, DialogButton::No);

    const MessageRequest& error = dialogs.Messages()[2];
    EXPECT_EQ(error.title, "Varnhold");
    EXPECT_EQ(error.kind, MessageKind::Error);
    EXPECT_TRUE(dialogs.Unscripted().empty());
}

TEST(DialogsTest, AnUnscriptedQuestionIsNotedAndAnsweredWithEscape) {
    ScriptedDialogs dialogs;
    // With no answer queued, the question takes its escape button, No, and its text is recorded.
    EXPECT_FALSE(Confirm(dialogs, "Replace?"));
    EXPECT_EQ(dialogs.Unscripted(), std::vector<std::string>{"Replace?"});
}

// Lines "F<i>.unr: gone" for i from 0.
std::vector<std::string> Failures(int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back("F" + std::to_string(i) + ".unr: gone");
    return lines;
}

// Puts "\n" between lines but not after the last one; an empty list gives "".
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

TEST(FailureReportTest, ShowsTheFirstTenAndTheRestInTheDetails) {
    struct Case {
        int count;
        int shownLines;        // failure lines in the box's text
        std::string lastLine;  // the text's last line
        bool details;
    };
    // For 11 failures, ten lines are shown and then "and 1 more", and the details hold all 11. For
    // 20000 failures the last line is "and 19990 more".
    const Case cases[] = {
        {1, 1, "F0.unr: gone", false},       {10, 10, "F9.unr: gone", false},
        {11, 10, "and 1 more", true},        {80, 10, "and 70 more", true},
        {20000, 10, "and 19990 more", true},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = Failures(c.count);
        const MessageRequest report = FailureReport("Some files could not be copied:", lines);
        EXPECT_EQ(report.title, "Varnhold");
        EXPECT_EQ(report.kind, MessageKind::Error);
        EXPECT_EQ(report.buttons, std::vector<DialogButton>{DialogButton::Ok});
        const std::vector<std::string> shown(lines.begin(), lines.begin() + c.shownLines);
        std::string expected = "Some files could not be copied:\n" + Joined(shown);
        // The summary line follows only when some failure lines were left out of the text.
        if (c.count > c.shownLines)
            expected += "\n" + c.lastLine;
        EXPECT_EQ(report.text, expected) << c.count;
        EXPECT_EQ(report.details, c.details ? Joined(lines) : "") << c.count;
    }
}

// The 1,048-byte line must shrink to at most 84 bytes. The cut lands on the two-byte letter, so
// the letter goes whole rather than half, and the marker bytes show where the middle was taken
// out.
TEST(FailureReportTest, ALongLineKeepsItsStartAndItsReason) {
    // A name of 1,000 letters with a two-byte letter where the cut falls.
    const std::string name = std::string(39, 'a') + "\xC3\xA9" + std::string(1000, 'b') + ".unr";
    const std::string line = name + ": the stored file is missing";
    const MessageRequest report = FailureReport("Some files could not be copied:", {line});
    // The heading has no newline, so everything after the first newline is the single failure
    // line.
    const std::string shown = report.text.substr(report.text.find('\n') + 1);
    EXPECT_LE(shown.size(), 84u);
    EXPECT_EQ(shown.substr(0, 39), std::string(39, 'a'));  // cut before the two-byte letter
    EXPECT_NE(shown.find("\xE2\x80\xA6"), std::string::npos);
    EXPECT_TRUE(shown.ends_with("b.unr: the stored file is missing")) << shown;
    EXPECT_EQ(report.details, line);
}

}  // namespace
}  // namespace varnhold
