/*
 * Builds a Wine prefix whose registry names a game folder, for the window's start-up search.
 * WinePrefixFor links the prefix's C: drive to the folder above the game. It then writes
 * system.reg with the game's key among filler keys from AddOtherKeys. WinePrefixSetting sets
 * WINEPREFIX for a scope and, when destroyed, restores the previous value or unsets it.
 */
#include "bench/wine_prefix_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "bench/run_folder.h"

namespace varnhold::bench {

namespace {

namespace fs = std::filesystem;

std::string Guid(std::mt19937_64& random) {
    char text[40];
    const uint64_t a = random();
    const uint64_t b = random();
    // Braced GUID form from two 64-bit draws: a gives 8, 4 and 4 hex digits, b's top 16 bits give
    // 4 more and its low 48 bits 12. That is 38 characters plus the terminator, in a 40-byte
    // buffer.
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%04X-%012llX}",
                  static_cast<unsigned>(a >> 32), static_cast<unsigned>(a >> 16 & 0xFFFF),
                  static_cast<unsigned>(a & 0xFFFF), static_cast<unsigned>(b >> 48),
                  static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
    return text;
}

// Key path (as written, "\\" between parts) to its value lines, sorted as Wine writes them.
using Keys = std::map<std::string, std::string>;

void AddOtherKeys(Keys& keys, size_t count) {
    std::mt19937_64 random(37);
    // Stops on the map's size, not on i, so a repeated GUID does not shorten the count. Every four
    // steps add six keys, and a two-key step can end one past `count`.
    for (size_t i = 0; keys.size() < count; ++i) {
        const std::string guid = Guid(random);
        switch (i % 4) {
            case 0:
            case 1:
                keys["Software\\\\Classes\\\\CLSID\\\\" + guid] =
                    "@=\"Object " + std::to_string(i) + "\"\n";
                keys["Software\\\\Classes\\\\CLSID\\\\" + guid + "\\\\InprocServer32"] =
                    "@=\"C:\\\\windows\\\\system32\\\\ole32.dll\"\n\"ThreadingModel\"=\"Both\"\n";
                break;
            case 2:
                keys["Software\\\\Classes\\\\Interface\\\\" + guid + "\\\\ProxyStubClsid32"] =
                    "@=\"{00000320-0000-0000-C000-000000000046}\"\n";
                break;
            default:
                keys["System\\\\CurrentControlSet\\\\Services\\\\Service" + std::to_string(i)] =
                    "\"DisplayName\"=\"Service " + std::to_string(i) +
                    "\"\n\"ErrorControl\"=dword:00000001\n\"ImagePath\"=str(2):\"C:\\\\windows\\\\"
                    "system32\\\\service.exe\"\n\"Start\"=dword:00000003\n\"Data\"=hex:00,11,22,"
                    "33,44,55,66,77,88,99,aa,bb,cc,dd,ee,ff,\\\n  00,11,22,33,44,55,66,77\n";
                break;
        }
    }
}

}  // namespace

std::string WinePrefixFor(const std::string& gameFolder, const std::string& name,
                          size_t otherKeys) {
    // With gameFolder "/run/empty-game/", game is "/run/empty-game", C: points at "/run" and the
    // Folder value names empty-game on C:.
    const fs::path game = fs::path(gameFolder).parent_path();
    const std::string prefix = RunFolder() + "/" + name;
    fs::create_directories(prefix + "/dosdevices");
    const fs::path drive = prefix + "/dosdevices/c:";
    // An existing link is kept, so a second call with the same prefix name does not fail;
    // system.reg is still rewritten.
    if (!fs::is_symlink(drive))
        fs::create_directory_symlink(game.parent_path(), drive);
    Keys keys;
    AddOtherKeys(keys, otherKeys);
    keys["Software\\\\Unreal Technology\\\\Installed Apps\\\\UnrealTournament"] =
        "\"Folder\"=\"C:\\\\" + game.filename().string() + "\"\n";
    std::ofstream reg(prefix + "/system.reg");
    reg << "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n";
    for (const auto& [path, values] : keys)
        reg << "\n[" << path << "] 1797153157\n#time=1db4e0c5a2f0e10\n" << values;
    return prefix;
}

WinePrefixSetting::WinePrefixSetting(const std::string& prefix) {
    if (const char* old = std::getenv("WINEPREFIX")) {
        had_ = true;
        old_ = old;
    }
    ::setenv("WINEPREFIX", prefix.c_str(), 1);
}

WinePrefixSetting::~WinePrefixSetting() {
    if (had_)
        ::setenv("WINEPREFIX", old_.c_str(), 1);
    else
        ::unsetenv("WINEPREFIX");
}

}  // namespace varnhold::bench
