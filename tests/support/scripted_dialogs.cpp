/*
 * ScriptedDialogs answers each kind of question from a queue the test filled, and it records every
 * request. When a question finds its queue empty, it gets the escape button or nullopt, and its
 * text is noted as unscripted. Each StartProgress returns a new ScriptedProgress that writes into
 * the dialogs' step and byte logs by reference, so the dialogs object must outlive every progress
 * it hands out. The cancel thresholds are copied when StartProgress is called, so they must be set
 * before the transfer starts.
 */
#include "tests/support/scripted_dialogs.h"

namespace varnhold {

namespace {

class ScriptedProgress : public Progress {
public:
    ScriptedProgress(std::vector<std::string>& steps,
                     std::vector<std::pair<uint64_t, uint64_t>>& bytes,
                     std::optional<int> cancelAfter, std::optional<uint64_t> cancelAtBytes)
        : steps_(steps), bytes_(bytes), cancelAfter_(cancelAfter), cancelAtBytes_(cancelAtBytes) {}
    bool Step(const std::string& text, int /*index*/) override {
        // Once the limit is reached, each later Step is refused and not logged: with a limit of 2,
        // the third Step returns false.
        if (cancelled_ || (cancelAfter_ && taken_ >= *cancelAfter_))
            return false;
        steps_.push_back(text);
        ++taken_;
        return true;
    }
    bool Advance(uint64_t done, uint64_t total) override {
        bytes_.emplace_back(done, total);
        // The report that crosses the threshold is still logged, and from then on Step refuses as
        // well.
        cancelled_ = cancelled_ || (cancelAtBytes_ && done >= *cancelAtBytes_);
        return !cancelled_;
    }

private:
    std::vector<std::string>& steps_;
    std::vector<std::pair<uint64_t, uint64_t>>& bytes_;
    std::optional<int> cancelAfter_;
    std::optional<uint64_t> cancelAtBytes_;
    int taken_ = 0;
    bool cancelled_ = false;  // a Cancel, once reported, stands
};

}  // namespace

std::vector<std::string> ScriptedDialogs::MessageTexts() const {
    std::vector<std::string> texts;
    for (const auto& message : messages_)
        texts.push_back(message.text);
    return texts;
}

DialogButton ScriptedDialogs::ShowMessage(const MessageRequest& request) {
    messages_.push_back(request);
    // A one-button message uses no scripted answer, so a script lists only real choices.
    if (request.buttons.size() == 1)
        return request.buttons.front();  // nothing to decide
    if (answers_.empty()) {
        unscripted_.push_back(request.text);
        return request.escapeButton;
    }
    const DialogButton answer = answers_.front();
    answers_.pop_front();
    return answer;
}

std::optional<std::string> ScriptedDialogs::NextScripted(
    std::deque<std::optional<std::string>>& script, const std::string& prompt) {
    if (script.empty()) {
        unscripted_.push_back(prompt);
        return std::nullopt;
    }
    auto answer = script.front();
    script.pop_front();
    return answer;
}

std::optional<std::string> ScriptedDialogs::SelectFolder(const std::string& prompt) {
    folderPrompts_.push_back(prompt);
    return NextScripted(folders_, prompt);
}

std::optional<std::string> ScriptedDialogs::SelectSaveFile(const std::string& prompt,
                                                           const std::string& suggestedName) {
    savePrompts_.push_back(prompt + ": " + suggestedName);
    return NextScripted(saveFiles_, prompt);
}

std::unique_ptr<Progress> ScriptedDialogs::StartProgress(const std::string& /*title*/,
                                                         int /*total*/) {
    return std::make_unique<ScriptedProgress>(progressSteps_, progressBytes_, cancelAfter_,
                                              cancelAtBytes_);
}

}  // namespace varnhold
