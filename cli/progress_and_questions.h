#pragma once

// What varnhold-cli shows and asks on the terminal while it works: the progress line of a long
// run, and yes-or-no questions (may this file be replaced?).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/files/file_copy.h"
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

// Report lines ("copied NAME -> DESTINATION") go on to standard output one by one when it is a
// terminal, where someone watches them. Into a pipe or a file they go in batches, held back a
// tenth of a second or so while the run goes on: a system call a line costs as much as the
// copy of a small file. Held lines go before a question is asked or anything is written to
// standard error (std::cerr is tied to std::cout, which it flushes first) and at the end, so
// the order of the two streams is kept. Called once a report line is written.
void ReportLineWritten();
// Sends the report lines held back when the last went a tenth of a second ago or more: told
// while a file's bytes go, so that a long copy holds back no earlier line for longer. On the
// thread that writes the lines.
void SendReportLinesWhenDue();

// "\r[i/N] NAME" on standard error while a long transfer runs, and while a file's bytes go, a
// bar with the share done, the rate and the time left for that file (ByteProgressText).
// Nothing is shown unless standard error is a terminal and the transfer has run for more than a
// second, so a quick run or a redirected one prints no progress at all.
class ProgressLine {
public:
    explicit ProgressLine(size_t total);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Called before item `index` (from 0) is worked on.
    void Show(size_t index, std::string_view name);
    // For the item shown last: told its bytes as they go, redraws the line with its bar at most
    // ten times a second, and never stops the work; it also sends held report lines when they
    // are due (SendReportLinesWhenDue), and so is called on the thread that writes them.
    CopyProgress Bytes();
    // Takes the progress line off the screen, so that an answer or result line starts clean.
    void Clear();

private:
    // Draws "\r[i/N] NAME" and `more` after it, when a second has passed since the start.
    void Draw(const std::string& more);

    size_t total_;
    bool enabled_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_;
    size_t index_ = 0;
    std::string name_;  // Printable
    std::chrono::steady_clock::time_point itemStart_;
    std::chrono::steady_clock::time_point drawn_;  // when the bar was last drawn
    std::mutex drawing_;
};

}  // namespace varnhold
