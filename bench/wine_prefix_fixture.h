#pragma once

#include <cstddef>
#include <string>

namespace varnhold::bench {

// A Wine prefix in the run folder, called `name`, whose registry names `gameFolder` (ending in
// "/") as Unreal Tournament's folder, its drive c: leading to the folder above the game's: the
// game is found through it as the program finds it at start. Its system.reg holds the game's
// key among `otherKeys` keys of the kinds a prefix holds (classes, interfaces, services, a hex
// list going on over two lines), written in Wine's order; 0 makes the smallest registry that
// names the game.
std::string WinePrefixFor(const std::string& gameFolder, const std::string& name,
                          size_t otherKeys = 0);

// The number of other keys that makes a system.reg of about 1.5 MB, the order of a fresh
// 64-bit prefix's.
inline constexpr size_t kFreshPrefixKeys = 8'500;

// Sets $WINEPREFIX for as long as it lives, then puts back what was there.
class WinePrefixSetting {
public:
    explicit WinePrefixSetting(const std::string& prefix);
    ~WinePrefixSetting();
    WinePrefixSetting(const WinePrefixSetting&) = delete;
    WinePrefixSetting& operator=(const WinePrefixSetting&) = delete;

private:
    bool had_ = false;
    std::string old_;
};

}  // namespace varnhold::bench
