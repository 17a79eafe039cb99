#include "dialogs.h"

#include <gtest/gtest.h>

#include "scripted_dialogs.h"

namespace varnhold {
namespace {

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
    dialogs.NextAnswer(DialogButton::No);
    EXPECT_FALSE(Confirm(dialogs, "Replace?"));
    ShowError(dialogs, "Broken");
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
    EXPECT_FALSE(Confirm(dialogs, "Replace?"));
    EXPECT_EQ(dialogs.Unscripted(), std::vector<std::string>{"Replace?"});
}

}  // namespace
}  // namespace varnhold
