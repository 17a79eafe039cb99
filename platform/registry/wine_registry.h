#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory/huge_pages.h"

namespace varnhold {

// One value of a Wine registry file (system.reg, user.reg), as stored.
struct RegistryValue {
    enum class Kind { String, ExpandString, OtherString, Dword, Hex };
    Kind kind = Kind::String;
    uint32_t type = 1;  // the Windows value type: 1 REG_SZ, 2 REG_EXPAND_SZ, 4 DWORD, ...
    // String kinds: the text with escapes resolved. It may hold NULs; readers stop at the first.
    std::u16string text;
    // The bytes as Wine keeps them: a string as UTF-16LE with its closing NUL, a dword as 4
    // little-endian bytes. Types 1 and 2 written as hex are String kinds whose text is decoded
    // from these bytes.
    std::vector<uint8_t> data;
    bool HasData() const;
    // The text of a string kind as UTF-8, up to its first NUL.
    std::string Utf8Text() const;
};

// A parsed Wine registry file, held as its text plus a few words per key: in memory little
// more than the file's size. Key paths use "\" between parts and compare without regard to
// case; so do value names. "" names a key's default value (@).
class WineRegistryFile {
public:
    // Never fails: lines Wine would reject are skipped, and a text without the
    // "WINE REGISTRY Version 2" header line holds no keys, as Wine would not load it either.
    static WineRegistryFile Parse(std::string_view fileText);
    // nullopt when the file cannot be read.
    static std::optional<WineRegistryFile> Load(const std::string& path);

    std::optional<RegistryValue> Value(std::string_view keyPath, std::string_view valueName) const;
    // True for a key the file names in a "[PATH]" line; its parents count only when named too.
    bool HasKey(std::string_view keyPath) const;

private:
    static WineRegistryFile ParseText(LargeText fileText);  // keeps the text without a copy
    struct Impl;
    std::shared_ptr<const Impl> impl_;
};

}  // namespace varnhold
