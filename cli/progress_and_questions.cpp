#include "cli/progress_and_questions.h"

#include <iostream>

#include "cli/printable.h"
#include "cli/progress_text.h"
#include "platform/terminal/terminal.h"
#include "platform/text/text_case.h"

namespace varnhold {

namespace {

// Erases from the cursor to the end of the line.
constexpr std::string_view kClearToEnd = "\x1b[K";

// How long report lines may be held back when standard output is not a terminal.
constexpr auto kReportLinesHeld = std::chrono::milliseconds(100);

struct ReportLines {
    bool eachAtOnce = IsTerminal(1);
    std::chrono::steady_clock::time_point sent = std::chrono::steady_clock::now();
};

ReportLines& Reports() {
    static ReportLines reports;
    return reports;
}

}  // namespace

void ReportLineWritten() {
    if (Reports().eachAtOnce)
        std::cout.flush();
    else
        SendReportLinesWhenDue();
}

void SendReportLinesWhenDue() {
    ReportLines& reports = Reports();
    const auto now = std::chrono::steady_clock::now();
    if (now - reports.sent < kReportLinesHeld)
        return;
    std::cout.flush();
    reports.sent = now;
}

ReplaceReply AskReplace(std::string_view question) {
    std::cerr << std::flush;
    std::optional<std::string> line =
        AskOnTerminal(std::string(question) + " [y]es, [n]o, [a]ll, [s]kip all, [q]uit: ");
    std::string answer = line.value_or("");
    while (!answer.empty() && (answer.back() == ' ' || answer.back() == '\r'))
        answer.pop_back();
    const size_t start = answer.find_first_not_of(' ');
    answer = AsciiLower(start == std::string::npos ? "" : answer.substr(start));
    if (answer == "y" || answer == "yes")
        return ReplaceReply::Yes;
    if (answer == "a" || answer == "all")
        return ReplaceReply::All;
    if (answer == "s" || answer == "skip" || answer == "skip all")
        return ReplaceReply::SkipAll;
    if (answer == "q" || answer == "quit")
        return ReplaceReply::Quit;
    return ReplaceReply::No;
}

ProgressLine::ProgressLine(size_t total)
    : total_(total), enabled_(IsTerminal(2)), start_(std::chrono::steady_clock::now()) {}

ProgressLine::~ProgressLine() {
    Clear();
}

void ProgressLine::Show(size_t index, std::string_view name) {
    if (!enabled_)
        return;
    const std::lock_guard<std::mutex> lock(drawing_);
    index_ = index;
    name_ = Printable(name);
    itemStart_ = std::chrono::steady_clock::now();
    drawn_ = {};
    Draw("");
}

void ProgressLine::Draw(const std::string& more) {
    if (std::chrono::steady_clock::now() - start_ <= std::chrono::seconds(1))
        return;
    std::cerr << "\r[" << index_ + 1 << "/" << total_ << "] " << name_ << more << kClearToEnd
              << std::flush;
    shown_ = true;
}

CopyProgress ProgressLine::Bytes() {
    return [this](uint64_t copied, uint64_t total) {
        // Midway only: a file's first and last reports come right before and after a line.
        if (copied != 0 && copied < total)
            SendReportLinesWhenDue();
        if (!enabled_)
            return true;
        const std::lock_guard<std::mutex> lock(drawing_);
        const auto now = std::chrono::steady_clock::now();
        // Ten times a second, and the last report of a file: a bar that stops short of its end
        // would say the file was not finished.
        if (now - drawn_ < std::chrono::milliseconds(100) && copied < total)
            return true;
        drawn_ = now;
        const std::chrono::duration<double> seconds = now - itemStart_;
        Draw("  " + ByteProgressText(copied, total, seconds.count()));
        return true;
    };
}

void ProgressLine::Clear() {
    if (!enabled_)
        return;  // nothing was drawn; no lock taken a file
    const std::lock_guard<std::mutex> lock(drawing_);
    if (!shown_)
        return;
    std::cerr << "\r" << kClearToEnd << std::flush;
    shown_ = false;
}

}  // namespace varnhold
