/*
 * Measures how far apart two words are and gathers the known words nearest to one. EditDistance
 * folds both texts' case, splits them into code points and fills a single rolling row of the usual
 * add/remove/change table, stopping early once a row shows the limit is passed. Suggestions takes
 * its limit from the word's character count, keeps each offered text once at its smallest
 * distance, and Closest orders them. DidYouMean joins that list into the clause appended to an
 * error message.
 */
#include "cli/did_you_mean.h"

#include <algorithm>

#include "cli/printable.h"
#include "platform/text/text_case.h"
#include "platform/text/utf8.h"

namespace varnhold {

namespace {

std::u32string FoldedCharacters(std::string_view text) {
    const std::string folded = FoldCase(text);
    std::u32string out;
    for (size_t i = 0; i < folded.size();) {
        const Utf8Char next = NextUtf8Char(folded, i);
        out.push_back(next.code);
        i += next.length;
    }
    return out;
}

// Counts code points rather than bytes, so a name with accented letters gets the same half-length
// limit as its plain spelling.
size_t CharacterCount(std::string_view text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++count)
        i += NextUtf8Char(text, i).length;
    return count;
}

}  // namespace

size_t EditDistance(std::string_view a, std::string_view b, size_t limit) {
    const std::u32string x = FoldedCharacters(a);
    const std::u32string y = FoldedCharacters(b);
    // A cache holds thousands of names: most are too far apart by their lengths alone.
    if ((x.size() > y.size() ? x.size() - y.size() : y.size() - x.size()) > limit)
        return limit + 1;
    // row[j] holds the distance from the first i characters of x to the first j of y; diagonal
    // keeps the previous row's row[j - 1] before it is overwritten.
    std::vector<size_t> row(y.size() + 1);
    for (size_t j = 0; j <= y.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= x.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        size_t best = row[0];
        for (size_t j = 1; j <= y.size(); ++j) {
            const size_t above = row[j];
            row[j] =
                std::min({above + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
            diagonal = above;
            best = std::min(best, row[j]);
        }
        // A row's smallest value never shrinks in later rows, so once it passes the limit the
        // final distance must too.
        if (best > limit)
            return limit + 1;
    }
    return std::min(row[y.size()], limit + 1);
}

// The limit is half the character count, capped at kSuggestionDistance: a 5-character word allows
// 2 changes, an 8-character one 3.
Suggestions::Suggestions(std::string_view word)
    : word_(word), limit_(std::min(kSuggestionDistance, CharacterCount(word) / 2)) {}

void Suggestions::Offer(std::string_view candidate, std::string_view shown) {
    const size_t distance = EditDistance(word_, candidate, limit_);
    if (distance > limit_)
        return;
    // Texts are matched by what is shown, so two candidates shown alike take one slot at the
    // smaller distance.
    const std::string text(shown.empty() ? candidate : shown);
    for (Near& near : near_) {
        if (near.shown == text) {
            near.distance = std::min(near.distance, distance);
            return;
        }
    }
    near_.push_back({distance, text});
}

std::vector<std::string> Suggestions::Closest() const {
    std::vector<Near> sorted = near_;
    // Stable, so words at equal distance stay in the order they were offered.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Near& a, const Near& b) { return a.distance < b.distance; });
    std::vector<std::string> words;
    for (size_t i = 0; i < sorted.size() && i < kSuggestionCount; ++i)
        words.push_back(sorted[i].shown);
    return words;
}

std::string DidYouMean(const std::vector<std::string>& words) {
    if (words.empty())
        return "";
    std::string text = "; did you mean ";
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0)
            text += i + 1 == words.size() ? " or " : ", ";
        text += Printable(words[i]);
    }
    return text + "?";
}

}  // namespace varnhold
