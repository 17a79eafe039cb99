#pragma once

// Suggestions for a word that names nothing: the known words closest to it, by how many
// characters would have to be added, removed or changed to get from one to the other.

#include <string>
#include <string_view>
#include <vector>

namespace varnhold {

// At most this many characters apart, a word is close enough to suggest; shorter words need to
// be nearer still (half their length), so "x" suggests nothing.
inline constexpr size_t kSuggestionDistance = 3;
// At most this many words are suggested, the closest first.
inline constexpr size_t kSuggestionCount = 3;

// Characters to add, remove or change to turn `a` into `b`, compared without regard to letter
// case, character by character (UTF-8 code points); `limit` + 1 when that is more than `limit`.
size_t EditDistance(std::string_view a, std::string_view b, size_t limit);

// Collects the known words closest to `word`, offered one by one.
class Suggestions {
public:
    explicit Suggestions(std::string_view word);
    // Offers `candidate`; `shown` is what is suggested for it (its own text when empty).
    void Offer(std::string_view candidate, std::string_view shown = {});
    // The closest words offered, at most kSuggestionCount, closest first, then in the order
    // offered; each once.
    std::vector<std::string> Closest() const;

private:
    struct Near {
        size_t distance;
        std::string shown;
    };
    std::string word_;
    size_t limit_;
    std::vector<Near> near_;
};

// "; did you mean A?", "; did you mean A or B?", "; did you mean A, B or C?", each made
// Printable; "" for no words.
std::string DidYouMean(const std::vector<std::string>& words);

}  // namespace varnhold
