// A second program holding a file, as the game holds one it has open while it runs:
//   varnhold_hold_file MODE PATH
// MODE "alone" opens PATH sharing nothing; "reading" lets others read and write it but not
// delete, rename or replace it. Prints "held" once the file is held, and holds it until its
// standard input ends.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <string_view>

#include "platform/files/long_path_win.h"

int main() {
    int count = 0;
    wchar_t** args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (args == nullptr || count != 3)
        return 2;
    const std::wstring_view mode = args[1];
    const std::wstring path = varnhold::LongPathForm(args[2]);
    DWORD share = 0;
    if (mode == L"reading")
        share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    else if (mode != L"alone")
        return 2;
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    char buffer[64];
    DWORD got = 0;
    while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) &&
           got > 0) {
    }
    ::CloseHandle(file);
    return 0;
}
