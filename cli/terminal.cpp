#include "terminal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <iostream>

#include "printable.h"
#include "text_case.h"

namespace varnhold {

namespace {

// Erases from the cursor to the end of the line.
constexpr std::string_view kClearToEnd = "\x1b[K";

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t put = ::write(fd, text.data(), text.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        text.remove_prefix(static_cast<size_t>(put));
    }
    return true;
}

}  // namespace

bool StandardInputIsTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

bool CanAskOnTerminal() {
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool AskYesNo(std::string_view question) {
    // The terminal itself, not standard error: that may be a file nobody watches, and the
    // program would then wait for an answer to a question never seen.
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::cerr << std::flush;
    const std::string prompt = std::string(question) + " [y/N] ";
    bool ok = WriteAll(fd, prompt);
    std::string answer;
    bool ended = false;
    while (ok) {
        char c = 0;
        const ssize_t got = ::read(fd, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ended = true;
            break;
        }
        if (c == '\n')
            break;
        answer += c;
    }
    // At the end of input the prompt line was left open; end it so later output starts on its
    // own line.
    if (ended) {
        WriteAll(fd, "\n");
        answer.clear();
    }
    ::close(fd);
    while (!answer.empty() && (answer.back() == ' ' || answer.back() == '\r'))
        answer.pop_back();
    const size_t start = answer.find_first_not_of(' ');
    answer = AsciiLower(start == std::string::npos ? "" : answer.substr(start));
    return answer == "y" || answer == "yes";
}

Progress::Progress(size_t total)
    : total_(total),
      enabled_(::isatty(STDERR_FILENO) == 1),
      start_(std::chrono::steady_clock::now()) {}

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
