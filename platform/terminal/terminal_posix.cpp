/*
 * Linux side of the terminal functions: arguments are copied as given, stream checks use isatty,
 * and questions go to /dev/tty, which each call opens afresh and closes before it returns.
 */
#include "platform/terminal/terminal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace varnhold {

namespace {

// Retries a write interrupted by a signal and carries on after a partial write; false on any other
// error or on a write of zero bytes, which would otherwise loop forever.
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

int OpenTerminal() {
    // O_NOCTTY keeps the open from making this the controlling terminal; O_CLOEXEC keeps the
    // descriptor out of child programs.
    return ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
}

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

bool IsTerminal(int stream) {
    return ::isatty(stream) == 1;
}

// Only opens the terminal to see that it can, without writing to it.
bool CanAskOnTerminal() {
    const int fd = OpenTerminal();
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

std::optional<std::string> AskOnTerminal(std::string_view prompt) {
    // The terminal itself, not standard error: that may be a file nobody watches, and the
    // program would then wait for an answer to a question never seen.
    const int fd = OpenTerminal();
    if (fd < 0)
        return std::nullopt;
    std::string answer;
    // A failed prompt write counts as ended input, so no read is tried.
    bool ended = !WriteAll(fd, prompt);
    while (!ended) {
        char c = 0;
        // One byte at a time, so nothing past the line end is taken from the terminal.
        const ssize_t got = ::read(fd, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        // End of input or a read error gives no answer; any partial line read so far is dropped.
        if (got <= 0)
            ended = true;
        else if (c == '\n')
            break;
        else
            answer += c;
    }
    if (ended)
        WriteAll(fd, "\n");
    ::close(fd);
    if (ended)
        return std::nullopt;
    return answer;
}

}  // namespace varnhold
