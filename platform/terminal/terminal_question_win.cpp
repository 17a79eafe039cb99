/*
 * Asks questions on the console itself, CONIN$ and CONOUT$, so they still reach the user when the
 * standard handles are redirected. CanAskOnTerminal opens the console input just to see that
 * GetConsoleMode accepts it. AskOnTerminal repeats that check, opens both handles for this one
 * question, writes the prompt and reads bytes up to a newline, closing whichever handles opened.
 */
#include "platform/terminal/terminal_question.h"

#include <windows.h>

namespace varnhold {

namespace {

// The console's own input and output, whatever the standard handles were redirected to.
HANDLE OpenConsole(const wchar_t* name) {
    return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
}

bool WriteAll(HANDLE out, std::string_view text) {
    while (!text.empty()) {
        DWORD put = 0;
        // A write that reports zero bytes would never finish the text, so it counts as a failure.
        if (::WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &put, nullptr) == 0 ||
            put == 0)
            return false;
        text.remove_prefix(put);
    }
    return true;
}

}  // namespace

bool CanAskOnTerminal() {
    const HANDLE in = OpenConsole(L"CONIN$");
    if (in == INVALID_HANDLE_VALUE)
        return false;
    DWORD mode = 0;
    const bool console = ::GetConsoleMode(in, &mode) != 0;
    ::CloseHandle(in);
    return console;
}

std::optional<std::string> AskOnTerminal(std::string_view prompt) {
    if (!CanAskOnTerminal())
        return std::nullopt;
    const HANDLE in = OpenConsole(L"CONIN$");
    const HANDLE out = OpenConsole(L"CONOUT$");
    std::string answer;
    // A handle that failed to open, or a prompt that could not be written, skips the read loop and
    // leads to nullopt.
    bool ended =
        in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || !WriteAll(out, prompt);
    while (!ended) {
        char c = 0;
        DWORD got = 0;
        // A failed read or a read of zero bytes ends the question with no answer; any partial line
        // is dropped.
        if (::ReadFile(in, &c, 1, &got, nullptr) == 0 || got == 0)
            ended = true;
        else if (c == '\n')
            break;
        else
            answer += c;
    }
    // Only when no answer came: otherwise the user's Enter has already ended the prompt's line.
    if (ended && out != INVALID_HANDLE_VALUE)
        WriteAll(out, "\r\n");
    if (in != INVALID_HANDLE_VALUE)
        ::CloseHandle(in);
    if (out != INVALID_HANDLE_VALUE)
        ::CloseHandle(out);
    if (ended)
        return std::nullopt;
    return answer;
}

}  // namespace varnhold
