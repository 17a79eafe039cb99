#include "platform/registry/wine_registry.h"

#include <cerrno>
#include <cstdint>
#include <functional>
#include <utility>

#include "platform/files/file_read.h"
#include "platform/text/name_hash.h"
#include "platform/text/text_case.h"
#include "platform/text/utf8.h"

namespace varnhold {

namespace {

constexpr std::string_view kHeader = "WINE REGISTRY Version 2";
constexpr char16_t kReplacementChar = 0xFFFD;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsOctalDigit(char c) {
    return c >= '0' && c <= '7';
}

void SkipSpaces(std::string_view& s) {
    size_t i = 0;
    while (i < s.size() && IsSpace(s[i]))
        ++i;
    s.remove_prefix(i);
}

bool Consume(std::string_view& s, std::string_view prefix) {
    if (s.substr(0, prefix.size()) != prefix)
        return false;
    s.remove_prefix(prefix.size());
    return true;
}

// Hands out the lines of the file one by one; a "\r" before the "\n" is dropped.
class LineReader {
public:
    explicit LineReader(std::string_view text) : rest_(text) {}

    bool Next(std::string_view& line) {
        if (rest_.empty())
            return false;
        const size_t end = rest_.find('\n');
        if (end == std::string_view::npos) {
            line = rest_;
            rest_ = {};
        } else {
            line = rest_.substr(0, end);
            rest_.remove_prefix(end + 1);
        }
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        return true;
    }

private:
    std::string_view rest_;
};

// Decodes the UTF-8 sequence at s[i] and moves i past it. A byte that does not start a valid
// sequence becomes U+FFFD on its own, so any input moves forward.
void AppendUtf8Char(std::string_view s, size_t& i, std::u16string& out) {
    const Utf8Char next = NextUtf8Char(s, i);
    i += next.length;
    char32_t c = next.valid ? next.code : kReplacementChar;
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

// A surrogate without its partner has no UTF-8 form; it becomes U+FFFD.
std::string Utf8FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            AppendUtf8(out, kReplacementChar);
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

// Reads text the way Wine writes it up to the unescaped `endChar` and moves `s` past that.
// nullopt when the line ends first.
std::optional<std::u16string> ParseEscapedText(std::string_view& s, char endChar) {
    std::u16string out;
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == endChar) {
            s.remove_prefix(i + 1);
            return out;
        }
        if (c != '\\') {
            AppendUtf8Char(s, i, out);
            continue;
        }
        if (++i == s.size())
            return std::nullopt;
        const char e = s[i];
        if (e == 'x') {
            // One to four hex digits make one UTF-16 code unit; "\x" alone stays an "x".
            ++i;
            unsigned value = 0;
            int digits = 0;
            for (; digits < 4 && i < s.size() && HexDigitValue(s[i]) >= 0; ++digits, ++i) {
                value = value * 16 + static_cast<unsigned>(HexDigitValue(s[i]));
            }
            out += digits == 0 ? u'x' : static_cast<char16_t>(value);
            continue;
        }
        if (IsOctalDigit(e)) {
            unsigned value = 0;
            for (int digits = 0; digits < 3 && i < s.size() && IsOctalDigit(s[i]); ++digits, ++i) {
                value = value * 8 + static_cast<unsigned>(s[i] - '0');
            }
            out += static_cast<char16_t>(value);
            continue;
        }
        char16_t control = 0;
        switch (e) {
            case 'a':
                control = u'\a';
                break;
            case 'b':
                control = u'\b';
                break;
            case 'e':
                control = 0x1B;
                break;
            case 'f':
                control = u'\f';
                break;
            case 'n':
                control = u'\n';
                break;
            case 'r':
                control = u'\r';
                break;
            case 't':
                control = u'\t';
                break;
            case 'v':
                control = u'\v';
                break;
            default:
                break;
        }
        if (control != 0) {
            out += control;
            ++i;
        } else {
            // "\\", "\"", "\[" and any other escaped character stand for themselves.
            AppendUtf8Char(s, i, out);
        }
    }
    return std::nullopt;
}

// The form a key path is looked up by: parts folded to lower case, joined by single "\"; empty
// parts are dropped as Wine drops them.
std::string KeyPathLookupForm(std::string_view path) {
    std::string joined;
    joined.reserve(path.size());
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start) {
            if (!joined.empty())
                joined += '\\';
            joined.append(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return FoldCase(joined);
}

// A type number as in "hex(7):" or "str(2):"; Wine writes it in hex.
std::optional<uint32_t> ParseTypeNumber(std::string_view& s) {
    uint32_t value = 0;
    size_t i = 0;
    for (; i < s.size() && HexDigitValue(s[i]) >= 0; ++i) {
        if (i == 8)
            return std::nullopt;
        value = value * 16 + static_cast<uint32_t>(HexDigitValue(s[i]));
    }
    if (i == 0)
        return std::nullopt;
    s.remove_prefix(i);
    return value;
}

RegistryValue::Kind KindOfType(uint32_t type, RegistryValue::Kind otherwise) {
    if (type == 1)
        return RegistryValue::Kind::String;
    if (type == 2)
        return RegistryValue::Kind::ExpandString;
    return otherwise;
}

std::optional<RegistryValue> ParseStringData(uint32_t type, std::string_view s) {
    std::optional<std::u16string> text = ParseEscapedText(s, '"');
    if (!text)
        return std::nullopt;
    RegistryValue value;
    value.kind = KindOfType(type, RegistryValue::Kind::OtherString);
    value.type = type;
    value.data.reserve((text->size() + 1) * 2);
    for (const char16_t c : *text) {
        value.data.push_back(static_cast<uint8_t>(c & 0xFF));
        value.data.push_back(static_cast<uint8_t>(c >> 8));
    }
    value.data.push_back(0);
    value.data.push_back(0);
    value.text = std::move(*text);
    return value;
}

// "01,02,\" goes on in the next line, as Wine writes long lists. A list cut off after its "\"
// is rejected, as Wine rejects it.
bool ParseHexBytes(std::string_view s, LineReader& lines, std::vector<uint8_t>& bytes) {
    for (;;) {
        SkipSpaces(s);
        size_t i = 0;
        while (i < s.size() && HexDigitValue(s[i]) >= 0) {
            unsigned byte = 0;
            for (; i < s.size() && HexDigitValue(s[i]) >= 0; ++i) {
                byte = byte * 16 + static_cast<unsigned>(HexDigitValue(s[i]));
                if (byte > 0xFF)
                    return false;
            }
            bytes.push_back(static_cast<uint8_t>(byte));
            while (i < s.size() && IsSpace(s[i]))
                ++i;
            if (i < s.size() && s[i] == ',')
                ++i;
            while (i < s.size() && IsSpace(s[i]))
                ++i;
        }
        if (i == s.size())
            return true;
        if (s[i] != '\\' || !lines.Next(s))
            return false;
    }
}

std::optional<RegistryValue> ParseHexData(uint32_t type, std::string_view s, LineReader& lines) {
    RegistryValue value;
    value.type = type;
    value.kind = KindOfType(type, RegistryValue::Kind::Hex);
    if (!ParseHexBytes(s, lines, value.data))
        return std::nullopt;
    if (value.kind != RegistryValue::Kind::Hex) {
        // A string type written as hex holds UTF-16LE; an odd last byte is no whole code unit.
        value.text.reserve(value.data.size() / 2);
        for (size_t i = 0; i + 1 < value.data.size(); i += 2) {
            value.text += static_cast<char16_t>(value.data[i] | (value.data[i + 1] << 8));
        }
    }
    return value;
}

std::optional<RegistryValue> ParseDwordData(std::string_view s) {
    SkipSpaces(s);
    uint32_t number = 0;
    size_t i = 0;
    for (; i < s.size() && HexDigitValue(s[i]) >= 0; ++i) {
        if (i == 8)
            return std::nullopt;
        number = number * 16 + static_cast<uint32_t>(HexDigitValue(s[i]));
    }
    if (i == 0)
        return std::nullopt;
    RegistryValue value;
    value.kind = RegistryValue::Kind::Dword;
    value.type = 4;
    for (int shift = 0; shift < 32; shift += 8) {
        value.data.push_back(static_cast<uint8_t>(number >> shift));
    }
    return value;
}

// DATA after "NAME"=; further lines are taken only by a hex list that goes on.
std::optional<RegistryValue> ParseData(std::string_view s, LineReader& lines) {
    if (Consume(s, "\""))
        return ParseStringData(1, s);
    if (Consume(s, "str:\""))
        return ParseStringData(1, s);
    if (Consume(s, "dword:"))
        return ParseDwordData(s);
    if (Consume(s, "hex:"))
        return ParseHexData(3, s, lines);
    const bool isString = Consume(s, "str(");
    if (!isString && !Consume(s, "hex("))
        return std::nullopt;
    const std::optional<uint32_t> type = ParseTypeNumber(s);
    if (!type || !Consume(s, "):"))
        return std::nullopt;
    if (!isString)
        return ParseHexData(*type, s, lines);
    if (!Consume(s, "\""))
        return std::nullopt;
    return ParseStringData(*type, s);
}

struct ParsedValue {
    std::string foldedName;
    RegistryValue value;
};

std::optional<ParsedValue> ParseValueLine(std::string_view s, LineReader& lines) {
    std::u16string name;
    if (Consume(s, "@")) {
        // The default value: its name is empty.
    } else if (Consume(s, "\"")) {
        std::optional<std::u16string> quoted = ParseEscapedText(s, '"');
        if (!quoted)
            return std::nullopt;
        name = std::move(*quoted);
    } else {
        return std::nullopt;
    }
    SkipSpaces(s);
    if (!Consume(s, "="))
        return std::nullopt;
    SkipSpaces(s);
    std::optional<RegistryValue> value = ParseData(s, lines);
    if (!value)
        return std::nullopt;
    return ParsedValue{FoldCase(Utf8FromUtf16(name)), std::move(*value)};
}

// The words of `word` with every ASCII capital made small, the other bytes as they were.
uint64_t SmallAsciiLetters(uint64_t word) {
    constexpr uint64_t kEachByte = 0x0101010101010101u;
    const uint64_t low = word & (0x7F * kEachByte);
    const uint64_t fromA = low + (0x80 - 'A') * kEachByte;      // top bit: at least 'A'
    const uint64_t pastZ = low + (0x80 - 'Z' - 1) * kEachByte;  // top bit: past 'Z'
    const uint64_t capital = fromA & ~pastZ & ~word & (0x80 * kEachByte);
    return word | (capital >> 2);
}

// The hash of a path as a plain key line writes it: its parts joined by "\\", ASCII letters in
// either case, eight bytes at a time. `nonAscii` tells whether a byte beyond ASCII was met.
size_t WrittenPathHash(std::string_view written, bool& nonAscii) {
    NameHasher hasher(written.size());
    uint64_t beyond = 0;
    for (size_t at = 0; at < written.size(); at += sizeof(uint64_t)) {
        const uint64_t word = NameHasher::WordAt(written, at);
        beyond |= word;
        hasher.Add(SmallAsciiLetters(word));
    }
    nonAscii = (beyond & 0x8080808080808080u) != 0;
    return hasher.Finish();
}

// The hash a key's path is found by: that of its lookup form written as a plain key line
// writes it, each "\" doubled, so that such a line is hashed as it stands.
size_t PathHashOf(std::string_view lookupForm) {
    std::string written;
    written.reserve(lookupForm.size() + 8);
    for (const char c : lookupForm) {
        written += c;
        if (c == '\\')
            written += c;
    }
    bool nonAscii = false;
    return WrittenPathHash(written, nonAscii);
}

// The PathHashOf a key line's path (after its "[") written in plain ASCII, its parts joined by
// "\\" as Wine writes them, none of them empty; nullopt for any other path (an escape, a letter
// beyond ASCII, an empty part, no "]"), which ParseKeyLine reads in full. Nearly every key line
// of a system.reg is such, and passing over it so costs no string.
std::optional<size_t> PlainKeyPathHash(std::string_view s) {
    const size_t end = s.find(']');
    if (end == std::string_view::npos)
        return std::nullopt;
    const std::string_view written = s.substr(0, end);
    for (size_t at = written.find('\\'); at != std::string_view::npos;
         at = written.find('\\', at + 2)) {
        // A separator is two backslashes between two parts that are not empty.
        if (at == 0 || at + 2 >= written.size() || written[at + 1] != '\\' ||
            written[at + 2] == '\\')
            return std::nullopt;
    }
    bool nonAscii = false;
    const size_t hash = WrittenPathHash(written, nonAscii);
    if (nonAscii)
        return std::nullopt;
    return hash;
}

// "[PATH] TIMESTAMP" gives the key's path in lookup form; what follows "]" does not matter.
std::optional<std::string> ParseKeyLine(std::string_view s) {
    if (!Consume(s, "["))
        return std::nullopt;
    const std::optional<std::u16string> path = ParseEscapedText(s, ']');
    if (!path)
        return std::nullopt;
    return KeyPathLookupForm(Utf8FromUtf16(*path));
}

// Only a hex list goes on in the next line, after a "\": a value line without both is read
// alone, and passing over it needs no parse (most lines of a large system.reg).
bool MayGoOnInNextLine(std::string_view line) {
    return line.find('\\') != std::string_view::npos && line.find("hex") != std::string_view::npos;
}

bool IsHeaderLine(std::string_view line) {
    if (!Consume(line, kHeader))
        return false;
    SkipSpaces(line);
    return line.empty();
}

}  // namespace

std::string RegistryValue::Utf8Text() const {
    const std::u16string_view view = text;
    return Utf8FromUtf16(view.substr(0, view.find(u'\0')));
}

bool RegistryValue::HasData() const {
    return !data.empty();
}

// The file's text, and where each key line stands in it with the hash of its path. Values are
// parsed again when asked for: a key holds a handful of values and the game's lookup asks for
// two, so keeping every value of a large system.reg parsed would cost many times the file.
struct WineRegistryFile::Impl {
    struct KeyLine {
        size_t pathHash;
        size_t offset;  // of the key line, in text
    };
    LargeText text;             // a system.reg runs to megabytes
    std::vector<KeyLine> keys;  // in file order; a path may come more than once

    // Calls `visit` with the lines after each key line of that path (lookup form).
    template <typename Visit>
    void ForEachKey(const std::string& path, const Visit& visit) const {
        const size_t hash = PathHashOf(path);
        for (const KeyLine& key : keys) {
            if (key.pathHash != hash)
                continue;
            LineReader lines(std::string_view(text).substr(key.offset));
            std::string_view line;
            lines.Next(line);
            SkipSpaces(line);
            if (ParseKeyLine(line) == path)
                visit(lines);
        }
    }
};

WineRegistryFile WineRegistryFile::Parse(std::string_view fileText) {
    return ParseText(LargeText(fileText));
}

WineRegistryFile WineRegistryFile::ParseText(LargeText fileText) {
    auto impl = std::make_shared<Impl>();
    impl->text = std::move(fileText);
    const std::string_view text(impl->text);
    LineReader lines(text);
    std::string_view line;
    if (lines.Next(line) && IsHeaderLine(line)) {
        // Values after a key line Wine cannot read belong to no key and are dropped, as Wine
        // drops them. Value lines are parsed here too, only so that a hex list going on over
        // several lines is passed over whole, as Wine reads it.
        bool inKey = false;
        while (lines.Next(line)) {
            const size_t offset = static_cast<size_t>(line.data() - text.data());
            SkipSpaces(line);
            if (line.empty())
                continue;
            if (line.front() == '[') {
                std::optional<size_t> hash = PlainKeyPathHash(line.substr(1));
                if (!hash) {
                    if (const std::optional<std::string> path = ParseKeyLine(line))
                        hash = PathHashOf(*path);
                }
                inKey = hash.has_value();
                if (hash)
                    impl->keys.push_back({*hash, offset});
            } else if ((line.front() == '"' || line.front() == '@') && inKey &&
                       MayGoOnInNextLine(line)) {
                ParseValueLine(line, lines);
            }
            // Anything else: ";;" comments, "#" options such as #time, or lines Wine rejects.
        }
    }
    impl->keys.shrink_to_fit();
    WineRegistryFile file;
    file.impl_ = std::move(impl);
    return file;
}

std::optional<WineRegistryFile> WineRegistryFile::Load(const std::string& path) {
    LargeText text;
    if (!ReadRegularFile(path, text))
        return std::nullopt;
    return ParseText(std::move(text));
}

std::optional<RegistryValue> WineRegistryFile::Value(std::string_view keyPath,
                                                     std::string_view valueName) const {
    if (!impl_)
        return std::nullopt;
    const std::string name = FoldCase(valueName);
    std::optional<RegistryValue> found;
    // The last line of that name counts, across every line of the key's path, as in Wine.
    impl_->ForEachKey(KeyPathLookupForm(keyPath), [&](LineReader& lines) {
        std::string_view line;
        while (lines.Next(line)) {
            SkipSpaces(line);
            if (line.empty())
                continue;
            if (line.front() == '[')
                break;
            if (line.front() != '"' && line.front() != '@')
                continue;
            std::optional<ParsedValue> parsed = ParseValueLine(line, lines);
            if (parsed && parsed->foldedName == name)
                found = std::move(parsed->value);
        }
    });
    return found;
}

bool WineRegistryFile::HasKey(std::string_view keyPath) const {
    bool found = false;
    if (impl_)
        impl_->ForEachKey(KeyPathLookupForm(keyPath), [&](LineReader&) { found = true; });
    return found;
}

}  // namespace varnhold
