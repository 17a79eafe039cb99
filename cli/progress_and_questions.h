#pragma once

// What varnhold-cli shows and asks on the terminal while it works: the progress line of a long
// run, and yes-or-no questions (may this file be replaced?).

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/terminal/terminal.h"  // CanAskOnTerminal

namespace varnhold {

// The answers to the replace question: yes, no, yes to all the rest of the run, no to all the
// rest ("skip all"), or quit the run here.
enum class ReplaceReply { Yes, No, All, SkipAll, Quit };

// Writes `question` and the answers it takes, " [y]es, [n]o, [a]ll, [s]kip all, [q]uit: ", to
// the controlling terminal and reads one answer line from it: a letter or its word ("yes",
// "all", "skip", "quit"), in any case. Anything else, an empty line, the end of input, or no
// terminal at all, is no. `question` is shown as it is: the caller makes its names Printable.
ReplaceReply AskReplace(std::string_view question);

// "\r[i/N] NAME" on standard error while a long transfer runs. Nothing is shown unless
// standard error is a terminal and the transfer has run for more than a second, so a quick
// run or a redirected one prints no progress at all.
class ProgressLine {
public:
    explicit ProgressLine(size_t total);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Called before item `index` (from 0) is worked on.
    void Show(size_t index, std::string_view name);
    // Takes the progress line off the screen, so that an answer or result line starts clean.
    void Clear();

private:
    size_t total_;
    bool enabled_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace varnhold
