/*
 * Supplies the POSIX side of the fixture game's record and environment helpers. A Wine prefix here
 * is a folder whose dosdevices/c: symlink leads to the drive root and whose system.reg text holds
 * the recorded value. MakeWinePrefix must run before AddInstalledApp, which reads that file and
 * appends to it. Environment variables are changed with setenv and unsetenv, and the scoped
 * classes' destructors put back what was there before.
 */
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "tests/support/fixture_game.h"
#include "tests/support/temp_folder.h"

namespace varnhold::test {

void MakeWinePrefix(const std::string& prefix, const std::string& driveRoot,
                    const std::string& valueLine) {
    MakeFolders(prefix + "/dosdevices");
    const std::string link = prefix + "/dosdevices/c:";
    // symlink fails when c: already exists, so each prefix folder can be made only once.
    if (::symlink(driveRoot.c_str(), link.c_str()) != 0)
        throw std::runtime_error("symlink " + link);
    WriteFile(prefix + "/system.reg",
              "WINE REGISTRY Version 2\n"
              ";; All keys relative to REGISTRY\\\\Machine\n\n#arch=win32\n\n"
              "[Software\\\\Unreal Technology\\\\Installed Apps\\\\UnrealTournament] 1797153157\n"
              "#time=1dd8ae218fd5a16\n" +
                  valueLine + "\n");
}

void AddInstalledApp(const std::string& prefix, const std::string& keyName,
                     const std::string& valueLine) {
    const std::string reg = prefix + "/system.reg";
    // Appends a new key section after what the file already holds; the Wow6432Node path is where a
    // 64-bit prefix keeps the 32-bit view.
    WriteFile(reg, ReadFile(reg) +
                       "\n[Software\\\\Wow6432Node\\\\Unreal Technology\\\\Installed Apps\\\\" +
                       keyName + "] 1797153157\n#time=1dd8ae218fd5a16\n" + valueLine + "\n");
}

// Each prefix holds its own records, so there is nothing to forget.
void ClearRecordedGames() {}

std::string RecordedText(const std::string&, const std::string& text) {
    return text;
}

std::string FoundOnDriveC(const std::string& driveRoot, const std::string& onDriveC) {
    std::string local = onDriveC;
    for (char& ch : local) {
        if (ch == '\\')
            ch = '/';
    }
    // Backslashes become slashes first: driveRoot /tmp/d with Games\UT gives /tmp/d/Games/UT to
    // canonicalise.
    return CanonicalFolder(driveRoot + "/" + local);
}

ScopedWinePrefix::ScopedWinePrefix(const std::string& prefix) {
    if (const char* old = std::getenv("WINEPREFIX")) {
        had_ = true;
        old_ = old;
    }
    ::setenv("WINEPREFIX", prefix.c_str(), 1);
}

ScopedWinePrefix::~ScopedWinePrefix() {
    if (had_) {
        ::setenv("WINEPREFIX", old_.c_str(), 1);
    } else {
        ::unsetenv("WINEPREFIX");
    }
}

bool SystemWideInstallPresent() {
    std::error_code error;
    // The error_code overload turns a missing or unreadable path into false instead of an
    // exception.
    return std::filesystem::is_directory("/usr/local/games/ut/System", error);
}

ScopedEnvironment::ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
        had_ = true;
        old_ = old;
    }
    if (value != nullptr) {
        ::setenv(name, value, 1);
    } else {
        ::unsetenv(name);
    }
}

ScopedEnvironment::~ScopedEnvironment() {
    if (had_) {
        ::setenv(name_.c_str(), old_.c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

}  // namespace varnhold::test
