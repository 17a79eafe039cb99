#include "terminal.h"

#include <iostream>

#include "terminal_check.h"
#include "text_case.h"

namespace varnhold {

namespace {

// Erases from the cursor to the end of the line.
constexpr std::string_view kClearToEnd = "\x1b[K";

// A name shown on the progress line must not move the cursor or change the terminal.
std::string Printable(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            c = '?';
    }
    return out;
}

}  // namespace

bool StandardInputIsTerminal() {
    return IsTerminal(0);
}

bool AskYesNo(std::string_view question) {
    std::cerr << question << " [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer)) {
        // The prompt line was left open; end it so later output starts on its own line.
        std::cerr << '\n';
        return false;
    }
    while (!answer.empty() && (answer.back() == ' ' || answer.back() == '\r'))
        answer.pop_back();
    const size_t start = answer.find_first_not_of(' ');
    answer = AsciiLower(start == std::string::npos ? "" : answer.substr(start));
    return answer == "y" || answer == "yes";
}

Progress::Progress(size_t total)
    : total_(total), enabled_(IsTerminal(2)), start_(std::chrono::steady_clock::now()) {}

Progress::~Progress() {
    Clear();
}

void Progress::Show(size_t index, std::string_view name) {
    if (!enabled_ || std::chrono::steady_clock::now() - start_ <= std::chrono::seconds(1))
        return;
    std::cerr << "\r[" << index + 1 << "/" << total_ << "] " << Printable(name) << kClearToEnd
              << std::flush;
    shown_ = true;
}

void Progress::Clear() {
    if (!shown_)
        return;
    std::cerr << "\r" << kClearToEnd << std::flush;
    shown_ = false;
}

}  // namespace varnhold
