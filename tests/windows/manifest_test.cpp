// Each program carries its manifest as resource 1 of type RT_MANIFEST, where Windows reads it as
// the program starts: run with the rights of the one who starts it, written for Windows 10 and
// 11, aware of long paths, and per-monitor DPI aware (version 2) as Qt 6 expects.
#include <windows.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/text/wide_text_win.h"

namespace varnhold {
namespace {

std::vector<std::string> Programs() {
    std::vector<std::string> names;
    std::istringstream list(VARNHOLD_PROGRAMS);
    for (std::string name; std::getline(list, name, ',');)
        names.push_back(name);
    return names;
}

// The program beside this test program, loaded only for its resources.
std::string ManifestOf(const std::string& program) {
    std::wstring own(MAX_PATH, L'\0');
    own.resize(::GetModuleFileNameW(nullptr, own.data(), MAX_PATH));
    const std::wstring path = own.substr(0, own.find_last_of(L"\\/") + 1) + WideFromUtf8(program);
    const HMODULE module = ::LoadLibraryExW(
        path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr)
        return "cannot load " + program;
    std::string text;
    if (const HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST)) {
        const HGLOBAL loaded = ::LoadResource(module, resource);
        const auto* bytes = static_cast<const char*>(::LockResource(loaded));
        if (bytes != nullptr)
            text.assign(bytes, ::SizeofResource(module, resource));
    }
    ::FreeLibrary(module);
    return text;
}

TEST(Manifest, EachProgramDeclaresWhatItIsWrittenFor) {
    ASSERT_FALSE(Programs().empty());
    for (const std::string& program : Programs()) {
        SCOPED_TRACE(program);
        const std::string manifest = ManifestOf(program);
        for (
            const char* part : {
                R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)",
                // One identifier stands for Windows 10 and Windows 11.
                R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)",
                R"(<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>)",
                R"(<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2</dpiAwareness>)",
                R"(<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>)",
            }) {
            EXPECT_NE(manifest.find(part), std::string::npos) << part << "\nin:\n" << manifest;
        }
    }
}

}  // namespace
}  // namespace varnhold
