#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialogs/dialogs.h"

namespace varnhold {

// Dialogs for tests: answers come from a script, and everything shown is recorded.
// A question with no scripted answer is answered with its escape button and noted in
// Unscripted(), so a test sees questions it did not expect.
class ScriptedDialogs : public Dialogs {
public:
    void NextAnswer(DialogButton answer) { answers_.push_back(answer); }
    void NextFolder(std::optional<std::string> folder) { folders_.push_back(std::move(folder)); }
    void NextSaveFile(std::optional<std::string> path) { saveFiles_.push_back(std::move(path)); }
    // The transfer's progress reports a Cancel after this many steps.
    void CancelProgressAfter(int steps) { cancelAfter_ = steps; }
    // The transfer's progress reports a Cancel once it is told of at least `bytes` done.
    void CancelProgressAtBytes(uint64_t bytes) { cancelAtBytes_ = bytes; }

    const std::vector<MessageRequest>& Messages() const { return messages_; }
    const std::vector<std::string>& FolderPrompts() const { return folderPrompts_; }
    // Each save question as its prompt and its suggested name, "PROMPT: NAME".
    const std::vector<std::string>& SavePrompts() const { return savePrompts_; }
    const std::vector<std::string>& ProgressSteps() const { return progressSteps_; }
    // Each telling of the bytes done, as (done, total).
    const std::vector<std::pair<uint64_t, uint64_t>>& ProgressBytes() const {
        return progressBytes_;
    }
    const std::vector<std::string>& Unscripted() const { return unscripted_; }
    // The texts of the messages shown, in order.
    std::vector<std::string> MessageTexts() const;

    DialogButton ShowMessage(const MessageRequest& request) override;
    std::optional<std::string> SelectFolder(const std::string& prompt) override;
    std::optional<std::string> SelectSaveFile(const std::string& prompt,
                                              const std::string& suggestedName) override;
    std::unique_ptr<Progress> StartProgress(const std::string& title, int total) override;

private:
    // The next answer of `script`, or nullopt with `prompt` noted as unscripted.
    std::optional<std::string> NextScripted(std::deque<std::optional<std::string>>& script,
                                            const std::string& prompt);

    std::deque<DialogButton> answers_;
    std::deque<std::optional<std::string>> folders_;
    std::deque<std::optional<std::string>> saveFiles_;
    std::optional<int> cancelAfter_;
    std::optional<uint64_t> cancelAtBytes_;
    std::vector<MessageRequest> messages_;
    std::vector<std::string> folderPrompts_;
    std::vector<std::string> savePrompts_;
    std::vector<std::string> progressSteps_;
    std::vector<std::pair<uint64_t, uint64_t>> progressBytes_;
    std::vector<std::string> unscripted_;
};

}  // namespace varnhold
