// Programs run as a script would run them, on Windows: CreateProcessW with pipes for the three
// standard handles and no console at all, as under a scheduler.
#include <gtest/gtest.h>
#include <windows.h>

#include <thread>
#include <utility>

#include "platform/files/long_path_win.h"
#include "platform/text/wide_text_win.h"
#include "tests/support/cli_process.h"

namespace varnhold::test {

namespace {

class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE Get() const { return handle_; }
    HANDLE* Out() { return &handle_; }
    void Close() {
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    HANDLE handle_ = nullptr;
};

// One argument as the C runtime of the child splits its command line: quoted, with the
// backslashes before a quote (and before the closing quote) doubled.
std::wstring Quoted(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t ch : argument) {
        if (ch == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(ch == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += ch;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

// A program named without a folder is the one beside the test program (the build puts them
// all in one folder).
std::wstring ProgramPath(const std::string& program) {
    if (program.find_first_of("\\/") != std::string::npos)
        return WideFromUtf8(program);
    std::wstring own(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, own.data(), own.size());
        if (length < own.size()) {
            own.resize(length);
            break;
        }
        own.resize(own.size() * 2);
    }
    return own.substr(0, own.find_last_of(L"\\/") + 1) + WideFromUtf8(program);
}

void ReadAll(HANDLE from, std::string& into) {
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(from, buffer, sizeof buffer, &got, nullptr) != 0 && got > 0)
        into.append(buffer, got);
}

// The program's path and its arguments, each quoted as the C runtime splits them.
std::wstring CommandLine(const std::wstring& path, const std::vector<std::string>& args) {
    std::wstring line = Quoted(path);
    for (const std::string& arg : args)
        line += L" " + Quoted(WideFromUtf8(arg));
    return line;
}

// Starts the program with the given standard handles, which it inherits. False, with a test
// failure, when it cannot be started.
bool Launch(const std::string& program, const std::vector<std::string>& args, HANDLE input,
            HANDLE output, HANDLE error, DWORD flags, const wchar_t* folder,
            PROCESS_INFORMATION& process) {
    const std::wstring path = ProgramPath(program);
    std::wstring commandLine = CommandLine(path, args);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = error;
    if (::CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr,
                         folder, &startup, &process) != 0)
        return true;
    ADD_FAILURE() << "cannot start " << program << " (error " << ::GetLastError() << ")";
    return false;
}

}  // namespace

CliOutcome RunProgram(const std::string& program, const ProgramRun& run) {
    CliOutcome outcome;
    // Limits and permissions are Linux's means; the tests that need them are Linux's.
    if (run.fileSizeLimit || run.obeyFilePermissions) {
        ADD_FAILURE() << "a file-size limit or file permissions cannot be set here";
        return outcome;
    }
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle inRead, inWrite, outRead, outWrite, errRead, errWrite;
    // The input is a few bytes, well under what the pipe holds: written before the child starts.
    const DWORD inputRoom = static_cast<DWORD>(run.input.size() + 4096);
    if (::CreatePipe(inRead.Out(), inWrite.Out(), &inherited, inputRoom) == 0 ||
        ::CreatePipe(outRead.Out(), outWrite.Out(), &inherited, 0) == 0 ||
        ::CreatePipe(errRead.Out(), errWrite.Out(), &inherited, 0) == 0) {
        ADD_FAILURE() << "cannot make pipes";
        return outcome;
    }
    for (HANDLE own : {inWrite.Get(), outRead.Get(), errRead.Get()})
        ::SetHandleInformation(own, HANDLE_FLAG_INHERIT, 0);
    DWORD written = 0;
    if (!run.input.empty())
        ::WriteFile(inWrite.Get(), run.input.data(), static_cast<DWORD>(run.input.size()), &written,
                    nullptr);
    inWrite.Close();
    if (run.outputFile) {
        outWrite.Close();
        *outWrite.Out() = ::CreateFileW(FileApiPath(*run.outputFile).c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    PROCESS_INFORMATION process{};
    const std::wstring folder = WideFromUtf8(run.folder);
    if (!Launch(program, run.args, inRead.Get(), outWrite.Get(), errWrite.Get(),
                DETACHED_PROCESS | CREATE_UNICODE_ENVIRONMENT,
                run.folder.empty() ? nullptr : folder.c_str(), process))
        return outcome;
    const Handle child(process.hProcess);
    ::CloseHandle(process.hThread);
    inRead.Close();
    outWrite.Close();
    errWrite.Close();

    // Both outputs at once, so a child that fills one never stalls.
    std::thread errors([&] { ReadAll(errRead.Get(), outcome.err); });
    ReadAll(outRead.Get(), outcome.out);
    errors.join();
    ::WaitForSingleObject(child.Get(), INFINITE);
    DWORD status = 0;
    ::GetExitCodeProcess(child.Get(), &status);
    outcome.status = static_cast<int>(status);
    // Read as text, as a Windows program reads a pipe in text mode: CR LF ends a line.
    for (std::string* text : {&outcome.out, &outcome.err}) {
        for (size_t at = text->find("\r\n"); at != std::string::npos; at = text->find("\r\n", at))
            text->erase(at, 1);
    }
    return outcome;
}

// The code TerminateProcess ends a started program with, which it never gives itself.
constexpr UINT kKilled = 0xDEAD;

struct StartedProgram::Impl {
    Handle process;
    Handle input;
    Handle output;
    DWORD id = 0;
    std::string pending;  // read past the last line given
};

StartedProgram::StartedProgram(const std::string& program, const std::vector<std::string>& args)
    : impl_(std::make_unique<Impl>()) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle inRead, outWrite, errWrite;
    if (::CreatePipe(inRead.Out(), impl_->input.Out(), &inherited, 0) == 0 ||
        ::CreatePipe(impl_->output.Out(), outWrite.Out(), &inherited, 0) == 0) {
        ADD_FAILURE() << "cannot make pipes";
        return;
    }
    ::SetHandleInformation(impl_->input.Get(), HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(impl_->output.Get(), HANDLE_FLAG_INHERIT, 0);
    *errWrite.Out() = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inherited, OPEN_EXISTING, 0, nullptr);
    PROCESS_INFORMATION process{};
    if (!Launch(program, args, inRead.Get(), outWrite.Get(), errWrite.Get(), DETACHED_PROCESS,
                nullptr, process))
        return;
    *impl_->process.Out() = process.hProcess;
    impl_->id = process.dwProcessId;
    ::CloseHandle(process.hThread);
}

StartedProgram::~StartedProgram() {
    impl_->input.Close();
    Wait();
}

std::string StartedProgram::ReadLine() {
    for (;;) {
        if (const size_t end = impl_->pending.find('\n'); end != std::string::npos) {
            std::string line = impl_->pending.substr(0, end);
            impl_->pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return line;
        }
        char buffer[256];
        DWORD got = 0;
        if (impl_->output.Get() == nullptr ||
            ::ReadFile(impl_->output.Get(), buffer, sizeof buffer, &got, nullptr) == 0 || got == 0)
            return std::exchange(impl_->pending, "");
        impl_->pending.append(buffer, got);
    }
}

void StartedProgram::Kill() {
    if (impl_->process.Get() != nullptr)
        ::TerminateProcess(impl_->process.Get(), kKilled);
}

int StartedProgram::Wait() {
    if (impl_->process.Get() == nullptr)
        return -1;
    ::WaitForSingleObject(impl_->process.Get(), INFINITE);
    DWORD status = 0;
    ::GetExitCodeProcess(impl_->process.Get(), &status);
    return static_cast<int>(status);
}

bool StartedProgram::WaitKilled() {
    return Wait() == static_cast<int>(kKilled);
}

long StartedProgram::Id() const {
    return static_cast<long>(impl_->id);
}

}  // namespace varnhold::test
