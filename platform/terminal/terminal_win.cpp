/*
 * The Windows side of every terminal function in one file. Arguments are rebuilt as UTF-8 from the
 * wide command line. A standard stream counts as a terminal only when it is a console. Questions
 * use the console's own input and output handles, opened for each question. ProgramArguments also
 * sets console output to UTF-8 and turns on escape-sequence handling for standard error.
 */
#include "platform/terminal/terminal.h"

#include <windows.h>

// After windows.h, which it builds on.
#include <shellapi.h>

#include "platform/text/wide_text_win.h"

namespace varnhold {

namespace {

// The console's own input and output, whatever the standard handles were redirected to.
HANDLE OpenConsole(const wchar_t* name) {
    return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
}

// A write that reports zero bytes would never finish the text, so it counts as a failure.
bool WriteAll(HANDLE out, std::string_view text) {
    while (!text.empty()) {
        DWORD put = 0;
        if (::WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &put, nullptr) == 0 ||
            put == 0)
            return false;
        text.remove_prefix(put);
    }
    return true;
}

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    ::SetConsoleOutputCP(CP_UTF8);
    // The progress line clears itself with an ANSI sequence, which a console shows as text
    // unless told to act on it.
    DWORD mode = 0;
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    // Only when standard error is a console; a redirected standard error is left alone.
    if (::GetConsoleMode(error, &mode) != 0)
        ::SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    int count = 0;
    // The wide command line is split again here because argv's strings are in the ANSI code page;
    // argc and argv are used only when this split fails.
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        arguments.push_back(Utf8FromWide(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

bool IsTerminal(int stream) {
    // Any stream number besides 0 and 1 maps to standard error.
    const DWORD which = stream == 0   ? STD_INPUT_HANDLE
                        : stream == 1 ? STD_OUTPUT_HANDLE
                                      : STD_ERROR_HANDLE;
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(which), &mode) != 0;
}

bool CanAskOnTerminal() {
    const HANDLE in = OpenConsole(L"CONIN$");
    if (in == INVALID_HANDLE_VALUE)
        return false;
    DWORD mode = 0;
    // A handle that opens but is not a console does not count.
    const bool console = ::GetConsoleMode(in, &mode) != 0;
    ::CloseHandle(in);
    return console;
}

std::optional<std::string> AskOnTerminal(std::string_view prompt) {
    // Checked first, so no handles are opened when there is no console; the console input is then
    // opened a second time for the question itself.
    if (!CanAskOnTerminal())
        return std::nullopt;
    const HANDLE in = OpenConsole(L"CONIN$");
    const HANDLE out = OpenConsole(L"CONOUT$");
    std::string answer;
    bool ended =
        in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || !WriteAll(out, prompt);
    while (!ended) {
        char c = 0;
        DWORD got = 0;
        // Bytes are read one by one up to the newline, which is dropped; a failed or empty read
        // ends the question without an answer.
        if (::ReadFile(in, &c, 1, &got, nullptr) == 0 || got == 0)
            ended = true;
        else if (c == '\n')
            break;
        else
            answer += c;
    }
    // The prompt's line is ended only when no answer was typed.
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
