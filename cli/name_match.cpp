#include "cli/name_match.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "catalog/package_files.h"
#include "cli/did_you_mean.h"
#include "platform/text/text_case.h"
#include "platform/text/utf8.h"

namespace varnhold {

namespace {

// Bytes outside valid UTF-8 map above the Unicode range, so they never equal a real character
// and a range such as "[a-z]" never takes them.
constexpr char32_t kStrayByteBase = 0x110000;

// Splits UTF-8 text into code points.
std::u32string Decode(std::string_view text) {
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        const Utf8Char next = NextUtf8Char(text, i);
        out.push_back(next.valid ? next.code : kStrayByteBase + next.code);
        i += next.length;
    }
    return out;
}

struct Token {
    enum Kind { Literal, AnyOne, AnyRun, Set } kind = Literal;
    char32_t literal = 0;
    bool negated = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;

    static Token Of(Kind kind) {
        Token token;
        token.kind = kind;
        return token;
    }
    static Token Char(char32_t c) {
        Token token;
        token.literal = c;
        return token;
    }

    bool Takes(char32_t c) const {
        switch (kind) {
            case Literal:
                return c == literal;
            case AnyOne:
                return true;
            case Set: {
                bool inSet = false;
                for (const auto& [low, high] : ranges)
                    inSet = inSet || (c >= low && c <= high);
                return inSet != negated;
            }
            case AnyRun:
                break;
        }
        return false;
    }
};

// Reads "[...]" starting at pattern[start] == '['. Returns the index after "]", or 0 when the
// bracket is not closed (it is then an ordinary character, as in the shell).
size_t ReadSet(const std::u32string& pattern, size_t start, Token& token) {
    size_t i = start + 1;
    token = Token::Of(Token::Set);
    if (i < pattern.size() && (pattern[i] == U'!' || pattern[i] == U'^')) {
        token.negated = true;
        ++i;
    }
    bool first = true;
    while (i < pattern.size()) {
        if (pattern[i] == U']' && !first)
            return i + 1;
        first = false;
        char32_t low = pattern[i];
        if (low == U'\\' && i + 1 < pattern.size())
            low = pattern[++i];
        ++i;
        char32_t high = low;
        if (i + 1 < pattern.size() && pattern[i] == U'-' && pattern[i + 1] != U']') {
            high = pattern[i + 1];
            if (high == U'\\' && i + 2 < pattern.size())
                high = pattern[++i + 1];
            i += 2;
        }
        token.ranges.emplace_back(low, high);
    }
    return 0;
}

std::vector<Token> Compile(const std::u32string& pattern) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < pattern.size()) {
        const char32_t c = pattern[i];
        if (c == U'*') {
            // Runs of "*" are one "*"; keeping them would only slow the match down.
            if (tokens.empty() || tokens.back().kind != Token::AnyRun)
                tokens.push_back(Token::Of(Token::AnyRun));
            ++i;
        } else if (c == U'?') {
            tokens.push_back(Token::Of(Token::AnyOne));
            ++i;
        } else if (c == U'[') {
            Token set;
            const size_t end = ReadSet(pattern, i, set);
            if (end != 0) {
                tokens.push_back(std::move(set));
                i = end;
            } else {
                tokens.push_back(Token::Char(c));
                ++i;
            }
        } else if (c == U'\\' && i + 1 < pattern.size()) {
            tokens.push_back(Token::Char(pattern[i + 1]));
            i += 2;
        } else {
            tokens.push_back(Token::Char(c));
            ++i;
        }
    }
    return tokens;
}

}  // namespace

bool MatchesName(std::string_view pattern, std::string_view name) {
    const std::vector<Token> tokens = Compile(Decode(FoldCase(pattern)));
    const std::u32string text = Decode(FoldCase(name));

    // Greedy match that, on a mismatch, lets the last "*" take one more character. Linear in
    // memory and never exponential, however many "*" the pattern holds.
    size_t t = 0;
    size_t n = 0;
    size_t starToken = SIZE_MAX;
    size_t starText = 0;
    while (n < text.size()) {
        if (t < tokens.size() && tokens[t].kind == Token::AnyRun) {
            starToken = t++;
            starText = n;
        } else if (t < tokens.size() && tokens[t].Takes(text[n])) {
            ++t;
            ++n;
        } else if (starToken != SIZE_MAX) {
            t = starToken + 1;
            n = ++starText;
        } else {
            return false;
        }
    }
    while (t < tokens.size() && tokens[t].kind == Token::AnyRun)
        ++t;
    return t == tokens.size();
}

Selection SelectEntries(const CacheCatalog& catalog, const std::vector<std::string>& patterns,
                        NameKinds kinds) {
    // True when `test` holds for a name the entry goes by: its file name, and for info and deps
    // its package name too (made only when the file name did not already answer).
    const auto goesBy = [kinds](const CacheEntry& entry, const auto& test) {
        return test(entry.FileName) ||
               (kinds == NameKinds::FileOrPackageName && test(PackageNameOf(entry.FileName)));
    };
    // A NAME that is a cached file's name (in any case) means that file as it is written, even
    // when it holds "[", "*" or "?": "DM-[1].unr" finds itself, not "DM-1.unr".
    std::vector<bool> literal(patterns.size(), false);
    for (const CacheEntry& entry : catalog) {
        for (size_t p = 0; p < patterns.size(); ++p) {
            if (!literal[p] &&
                goesBy(entry, [&](std::string_view n) { return EqualsNoCase(patterns[p], n); }))
                literal[p] = true;
        }
    }
    Selection selection;
    std::vector<bool> used(patterns.size(), false);
    for (const CacheEntry& entry : catalog) {
        size_t first = SIZE_MAX;
        for (size_t p = 0; p < patterns.size(); ++p) {
            const bool matches = goesBy(entry, [&](std::string_view n) {
                return literal[p] ? EqualsNoCase(patterns[p], n) : MatchesName(patterns[p], n);
            });
            if (matches) {
                used[p] = true;
                first = std::min(first, p);
            }
        }
        if (first != SIZE_MAX) {
            selection.entries.push_back(&entry);
            selection.patterns.push_back(patterns[first]);
        }
    }
    for (size_t p = 0; p < patterns.size(); ++p) {
        if (!used[p])
            selection.unmatched.push_back(patterns[p]);
    }
    return selection;
}

std::vector<std::string> ClosestNames(const CacheCatalog& catalog, std::string_view pattern) {
    Suggestions suggestions(pattern);
    for (const CacheEntry& entry : catalog) {
        suggestions.Offer(entry.FileName);
        suggestions.Offer(PackageNameOf(entry.FileName), entry.FileName);
    }
    return suggestions.Closest();
}

}  // namespace varnhold
