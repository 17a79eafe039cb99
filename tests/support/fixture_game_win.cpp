// The games' installers' records on Windows: the machine's own registry, written through the
// registry API in the view each record belongs to, and the environment through _wputenv_s.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <map>
#include <stdexcept>

#include "platform/files/file_system.h"
#include "platform/registry/wine_registry.h"
#include "platform/text/wide_text_win.h"
#include "tests/support/fixture_game.h"
#include "tests/support/temp_folder.h"

namespace varnhold::test {

namespace {

// Every game's records live below this key, and ClearRecordedGames deletes its whole tree.
const wchar_t* const kVendorKey = L"Software\\Unreal Technology";

// The drive C: of each prefix, for AddInstalledApp.
std::map<std::string, std::string>& Drives() {
    // MakeWinePrefix fills this and AddInstalledApp reads it; through operator[], a prefix never
    // passed to MakeWinePrefix gets an empty drive root.
    static std::map<std::string, std::string> drives;
    return drives;
}

// Each GoogleTest test starts with no game recorded, whatever the one before it wrote.
class ClearAfterEachTest : public testing::EmptyTestEventListener {
    // Clearing also at program start removes records left by an earlier run before the first test.
    void OnTestProgramStart(const testing::UnitTest&) override { ClearRecordedGames(); }
    void OnTestEnd(const testing::TestInfo&) override { ClearRecordedGames(); }
};

// Registering during static initialisation puts the listener in place before any test runs;
// MakeWinePrefix reads kListening, which keeps this variable referenced.
const bool kListening = [] {
    // GoogleTest takes ownership of the appended listener.
    testing::UnitTest::GetInstance()->listeners().Append(new ClearAfterEachTest);
    return true;
}();

std::string WithoutTrailingSeparator(std::string path) {
    while (!path.empty() && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();
    return path;
}

// Writes one value given in the Wine registry file's notation ("\"Folder\"=\"C:\\\\UT\"",
// "\"Folder\"=dword:00000001", ...) under the game's key, read with the program's own reader of
// that notation so both systems hold the same value. "C:\" at the start of a string stands for
// `driveRoot`.
void Record(std::string_view keyName, const std::string& valueLine, REGSAM view,
            const std::string& driveRoot) {
    // The value's name is the text between the first quote and the next one, such as Folder in
    // "Folder"="C:\\UT".
    const size_t quote = valueLine.find('"', 1);
    if (valueLine.empty() || valueLine[0] != '"' || quote == std::string::npos)
        throw std::runtime_error("not a value line: " + valueLine);
    const std::string name = valueLine.substr(1, quote - 1);
    const WineRegistryFile file =
        WineRegistryFile::Parse("WINE REGISTRY Version 2\n[Key] 1\n" + valueLine + "\n");
    std::optional<RegistryValue> value = file.Value("Key", name);
    if (!value)
        throw std::runtime_error("not a value line: " + valueLine);
    std::vector<uint8_t> data = value->data;
    if ((value->type == REG_SZ || value->type == REG_EXPAND_SZ) &&
        (value->text.starts_with(u"C:\\") || value->text.starts_with(u"c:\\"))) {
        const std::wstring drive = WideFromUtf8(WithoutTrailingSeparator(driveRoot));
        // Each wchar_t is copied as one UTF-16 unit, which holds on Windows, where wchar_t is 16
        // bits.
        std::u16string text = std::u16string(drive.begin(), drive.end()) + value->text.substr(2);
        // REG_SZ data includes its terminating null, and the null is counted in the byte size
        // passed below.
        text.push_back(u'\0');
        data.assign(reinterpret_cast<const uint8_t*>(text.data()),
                    reinterpret_cast<const uint8_t*>(text.data() + text.size()));
    }
    const std::wstring key =
        std::wstring(kVendorKey) + L"\\Installed Apps\\" + WideFromUtf8(std::string(keyName));
    HKEY opened = nullptr;
    // The view flag picks the 32-bit or 64-bit registry view; the key is created if it is missing.
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | view,
                          nullptr, &opened, nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot write the registry");
    const LONG written = ::RegSetValueExW(opened, WideFromUtf8(name).c_str(), 0, value->type,
                                          data.data(), static_cast<DWORD>(data.size()));
    ::RegCloseKey(opened);
    if (written != ERROR_SUCCESS)
        throw std::runtime_error("cannot write the registry");
}

void SetVariable(const std::string& name, const char* value) {
    // An empty value removes the variable, as unsetenv does.
    ::_wputenv_s(WideFromUtf8(name).c_str(), value == nullptr ? L"" : WideFromUtf8(value).c_str());
}

}  // namespace

void ClearRecordedGames() {
    // Covers all four pairs of machine or user root and 32-bit or 64-bit view; a pair without the
    // vendor key is skipped.
    for (const HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        for (const REGSAM view : {REGSAM{KEY_WOW64_32KEY}, REGSAM{KEY_WOW64_64KEY}}) {
            HKEY vendor = nullptr;
            // RegDeleteTreeW empties the vendor key of its subkeys and values, and RegDeleteKeyExW
            // then removes the empty key itself in the same view.
            if (::RegOpenKeyExW(root, kVendorKey, 0, KEY_ALL_ACCESS | view, &vendor) ==
                ERROR_SUCCESS) {
                ::RegDeleteTreeW(vendor, nullptr);
                ::RegCloseKey(vendor);
                ::RegDeleteKeyExW(root, kVendorKey, view, 0);
            }
        }
    }
}

void MakeWinePrefix(const std::string& prefix, const std::string& driveRoot,
                    const std::string& valueLine) {
    (void)kListening;
    // Clearing first means a prefix made in a test replaces every earlier record rather than
    // adding to them.
    ClearRecordedGames();
    Drives()[prefix] = driveRoot;
    // An empty valueLine only remembers the drive and writes no value.
    if (!valueLine.empty())
        Record("UnrealTournament", valueLine, KEY_WOW64_64KEY, driveRoot);
}

void AddInstalledApp(const std::string& prefix, const std::string& keyName,
                     const std::string& valueLine) {
    Record(keyName, valueLine, KEY_WOW64_32KEY, Drives()[prefix]);
}

std::string RecordedText(const std::string& driveRoot, const std::string& text) {
    if (text.size() < 3 || (text[0] != 'C' && text[0] != 'c') || text.substr(1, 2) != ":\\")
        return text;
    return WithoutTrailingSeparator(driveRoot) + text.substr(2);
}

std::string FoundOnDriveC(const std::string& driveRoot, const std::string& onDriveC) {
    // Joins the drive root and the path with exactly one backslash and makes the result end in a
    // separator.
    return IncludeTrailingSlash(WithoutTrailingSeparator(driveRoot) + "\\" + onDriveC);
}

ScopedWinePrefix::ScopedWinePrefix(const std::string& prefix) {
    if (const char* old = std::getenv("WINEPREFIX")) {
        had_ = true;
        old_ = old;
    }
    SetVariable("WINEPREFIX", prefix.c_str());
}

ScopedWinePrefix::~ScopedWinePrefix() {
    // A null value becomes SetVariable's empty string, so WINEPREFIX is removed when none was set
    // before.
    SetVariable("WINEPREFIX", had_ ? old_.c_str() : nullptr);
}

bool SystemWideInstallPresent() {
    return false;
}

ScopedEnvironment::ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
        had_ = true;
        old_ = old;
    }
    SetVariable(name_, value);
}

ScopedEnvironment::~ScopedEnvironment() {
    // Removes the variable when it was unset before the object was made, and otherwise puts back
    // its old text.
    SetVariable(name_, had_ ? old_.c_str() : nullptr);
}

}  // namespace varnhold::test
