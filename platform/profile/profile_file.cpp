// Reading rules, as the Windows profile reader applies them:
// - A line ends at CR LF, LF or a lone CR. Leading white space (space, tab, VT, FF) is dropped;
//   an empty line and a line starting with ";" are skipped. "#" starts no comment.
// - "[" with a "]" after it starts a section; its name is the text up to the last "]",
//   trimmed, compared without regard to case. A "[" line without "]" is ignored. Lines before
//   the first header belong to no section. Only the first section of a name counts (but
//   SectionLines gives each, as the game engine reads its own inis).
// - A line with "=" is an entry: the key is the text before the first "=" without trailing
//   white space, the value the rest trimmed on both sides, then stripped of one pair of equal
//   quotes (" or ') around it. A line without "=" yields nothing.
// Where we differ from Windows on purpose: no buffer limits on keys or values, an empty key is
// skipped (Windows stops listing keys there), a key repeated in any case counts once (Windows
// lists it again), and bytes without a byte-order mark that form UTF-8 are read as UTF-8.
#include "platform/profile/profile_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

#include "platform/files/file_read.h"
#include "platform/memory/huge_pages.h"
#include "platform/text/name_hash.h"
#include "platform/text/text_case.h"
#include "platform/text/utf8.h"
#include "platform/text/windows_1252.h"

namespace varnhold {

namespace {

// Length of the valid UTF-8 sequence of two or more bytes starting at bytes[i], or 0 when
// there is none.
size_t Utf8SequenceLength(std::string_view bytes, size_t i) {
    const Utf8Char next = NextUtf8Char(bytes, i);
    return next.valid && next.length > 1 ? next.length : 0;
}

std::string DecodeUtf16(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    const size_t units = bytes.size() / 2;
    auto unit = [&](size_t k) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[2 * k]);
        const auto b = static_cast<unsigned char>(bytes[2 * k + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    for (size_t k = 0; k < units; ++k) {
        char32_t c = unit(k);
        if (c >= 0xD800 && c <= 0xDBFF && k + 1 < units && unit(k + 1) >= 0xDC00 &&
            unit(k + 1) <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(k + 1) - 0xDC00);
            ++k;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

bool IsUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        // Eight ASCII bytes at a time: nearly all of an index is ASCII.
        uint64_t word = 0;
        if (bytes.size() - i >= sizeof word) {
            std::memcpy(&word, bytes.data() + i, sizeof word);
            if ((word & 0x8080808080808080u) == 0) {
                i += sizeof word;
                continue;
            }
        }
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
        } else if (const size_t len = Utf8SequenceLength(bytes, i)) {
            i += len;
        } else {
            return false;
        }
    }
    return true;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

std::string_view TrimLeft(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    return s.substr(i);
}

std::string_view TrimRight(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && IsBlank(s[n - 1]))
        --n;
    return s.substr(0, n);
}

uint32_t Hash32(std::string_view text) {
    return NameHash(text);
}

// The word with its ASCII capitals made small, eight bytes at once; nullopt when a byte is not
// ASCII.
std::optional<uint64_t> FoldedAsciiWord(uint64_t word) {
    constexpr uint64_t kHigh = 0x8080808080808080u;
    constexpr uint64_t kOnes = 0x0101010101010101u;
    if ((word & kHigh) != 0)
        return std::nullopt;
    const uint64_t fromA = word + kOnes * (0x80 - 'A');  // high bit: 'A' or above
    const uint64_t pastZ = word + kOnes * (0x7F - 'Z');  // high bit: above 'Z'
    const uint64_t capitals = fromA & ~pastZ & kHigh;
    return word | (capitals >> 2);  // 0x20 into each capital
}

uint32_t FoldedHash(std::string_view text) {
    // Nearly every name is short ASCII: folded a word at a time as it is hashed, as Hash32
    // would hash the folded copy, rather than folded into a copy of its own.
    NameHasher hasher(text.size());
    for (size_t i = 0; i < text.size(); i += sizeof(uint64_t)) {
        const std::optional<uint64_t> folded = FoldedAsciiWord(NameHasher::WordAt(text, i));
        if (!folded)
            return Hash32(FoldCase(text));
        hasher.Add(*folded);
    }
    return hasher.Finish();
}

}  // namespace

std::string DecodeProfileText(std::string bytes) {
    const std::string_view view(bytes);
    auto starts = [&](std::string_view mark) { return view.substr(0, mark.size()) == mark; };
    if (starts("\xFF\xFE"))
        return DecodeUtf16(view.substr(2), false);
    if (starts("\xFE\xFF"))
        return DecodeUtf16(view.substr(2), true);
    const size_t start = starts("\xEF\xBB\xBF") ? 3 : 0;
    if (IsUtf8(view.substr(start))) {
        bytes.erase(0, start);
        return bytes;
    }
    return DecodeUtf8OrWindows1252(view.substr(start));
}

// Names (of sections or keys) already seen, looked up without regard to case. An open
// addressing table of indexes into the owner's list, with each name's hash kept beside it, so
// a large index costs a few bytes per key rather than a second copy of every key.
class FoldedNameIndex {
public:
    // Returns the index already stored under a name equal to `name` in any case, or stores
    // `candidate` and returns it.
    template <typename NameOf>
    size_t FindOrAdd(std::string_view name, size_t candidate, const NameOf& nameOf) {
        return FindOrAdd(name, FoldedHash(name), candidate, nameOf);
    }

    // The same, for a name whose FoldedHash is known.
    template <typename NameOf>
    size_t FindOrAdd(std::string_view name, uint32_t hash, size_t candidate, const NameOf& nameOf) {
        if ((count_ + 1) * 2 > slots_.size())
            Grow(std::max<size_t>(16, slots_.size() * 2));
        const size_t mask = slots_.size() - 1;
        for (size_t s = hash & mask;; s = (s + 1) & mask) {
            Slot& slot = slots_[s];
            if (slot.index == kEmptySlot) {
                slot = {hash, static_cast<uint32_t>(candidate)};
                ++count_;
                return candidate;
            }
            if (slot.hash == hash && EqualsNoCase(nameOf(slot.index), name))
                return slot.index;
        }
    }

    // Hints that a name of this FoldedHash is to be looked up soon.
    void Prefetch(uint32_t hash) const {
        if (!slots_.empty())
            __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
    }

    template <typename NameOf>
    size_t Find(std::string_view name, const NameOf& nameOf) const {
        if (slots_.empty())
            return kEmpty;
        const uint32_t hash = FoldedHash(name);
        const size_t mask = slots_.size() - 1;
        for (size_t s = hash & mask;; s = (s + 1) & mask) {
            const Slot& slot = slots_[s];
            if (slot.index == kEmptySlot)
                return kEmpty;
            if (slot.hash == hash && EqualsNoCase(nameOf(slot.index), name))
                return slot.index;
        }
    }

    static constexpr size_t kEmpty = static_cast<size_t>(-1);

    bool Empty() const { return slots_.empty(); }
    // Gives the table's memory back; it is empty afterwards.
    void Release() {
        std::vector<Slot, LargeBlockAllocator<Slot>>().swap(slots_);
        count_ = 0;
    }

private:
    // Eight bytes a slot: an index of 100,000 keys touches 2 MB here, not 4.
    struct Slot {
        uint32_t hash = 0;
        uint32_t index = kEmptySlot;
    };
    static constexpr uint32_t kEmptySlot = static_cast<uint32_t>(-1);

public:
    // Room for `names` names without growing (a power of two of slots, half of them free).
    void Reserve(size_t names) {
        size_t size = 16;
        while (size < 2 * names)
            size *= 2;
        if (size > slots_.size())
            Grow(size);
    }

private:
    void Grow(size_t size) {
        std::vector<Slot, LargeBlockAllocator<Slot>> old(size);
        old.swap(slots_);
        const size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.index == kEmptySlot)
                continue;
            size_t s = slot.hash & mask;
            while (slots_[s].index != kEmptySlot)
                s = (s + 1) & mask;
            slots_[s] = slot;
        }
    }

    std::vector<Slot, LargeBlockAllocator<Slot>> slots_;
    size_t count_ = 0;
};

// What an entry costs a section: its two views and two slots of the key index.
constexpr size_t kBytesPerEntry = sizeof(ProfileFile::Entry) + 16;

struct ProfileFile::Section {
    std::string_view name;
    Entries entries;
    FoldedNameIndex keys;

    void Reserve(size_t count) {
        entries.reserve(count);
        keys.Reserve(count);
    }

    // Adds the entry unless its key (in any case) is already there: the first line wins.
    // Entries wait a few lines before they are added, so that the key table's slot for each is
    // fetched from memory meanwhile: in a large index nearly every key misses the cache there.
    void Add(std::string_view key, std::string_view value) {
        const uint32_t hash = FoldedHash(key);
        keys.Prefetch(hash);
        if (waiting_ == kWaiting) {
            Commit(pending_[first_]);
            pending_[first_] = {key, value, hash};
            first_ = (first_ + 1) % kWaiting;
        } else {
            pending_[(first_ + waiting_++) % kWaiting] = {key, value, hash};
        }
    }

    // Adds every entry still waiting; the section is complete afterwards.
    void Flush() {
        for (; waiting_ > 0; --waiting_, first_ = (first_ + 1) % kWaiting)
            Commit(pending_[first_]);
        first_ = 0;
    }

private:
    struct Pending {
        std::string_view key;
        std::string_view value;
        uint32_t hash = 0;
    };
    static constexpr size_t kWaiting = 8;

    void Commit(const Pending& line) {
        const size_t next = entries.size();
        const size_t at =
            keys.FindOrAdd(line.key, line.hash, next,
                           [this](size_t i) -> std::string_view { return entries[i].key; });
        if (at == next)
            entries.push_back({line.key, line.value});
    }

    std::array<Pending, kWaiting> pending_;
    size_t first_ = 0;
    size_t waiting_ = 0;
};

struct ProfileFile::Sections {
    std::string text;  // the whole file as UTF-8; every name and value points into it
    std::vector<std::unique_ptr<Section>> list;
    FoldedNameIndex names;

    // The section a header opens, or null when a section of that name came before.
    Section* Open(std::string_view name) {
        const size_t next = list.size();
        const size_t at = names.FindOrAdd(
            name, next, [this](size_t i) -> std::string_view { return list[i]->name; });
        if (at != next)
            return nullptr;
        list.push_back(std::make_unique<Section>());
        list.back()->name = name;
        return list.back().get();
    }

    const Section* Find(std::string_view name) const {
        const size_t at =
            names.Find(name, [this](size_t i) -> std::string_view { return list[i]->name; });
        return at == FoldedNameIndex::kEmpty ? nullptr : list[at].get();
    }
};

ProfileFile::ProfileFile() : sections_(std::make_unique<Sections>()) {}
ProfileFile::~ProfileFile() = default;
ProfileFile::ProfileFile(ProfileFile&&) noexcept = default;
ProfileFile& ProfileFile::operator=(ProfileFile&&) noexcept = default;

ProfileFile ProfileFile::Read(const std::string& path) {
    std::string problem;
    std::optional<ProfileFile> file = Load(path, problem);
    return file ? std::move(*file) : ProfileFile();
}

std::optional<ProfileFile> ProfileFile::Load(const std::string& path, std::string& problem) {
    std::string bytes;
    if (!ReadRegularFile(path, bytes, &problem))
        return std::nullopt;
    return Parse(std::move(bytes));
}

namespace {

// Walks the lines of decoded profile text by the rules above: `onSection(name)` for each
// header, `onEntry(key, value)` for each entry line, in file order. Lines end at the nearer of
// the next CR and the next LF; each is found with memchr and kept until the scan passes it, so
// the text is searched once for each, whatever its line ends.
template <typename OnSection, typename OnEntry>
void ScanProfileText(std::string_view all, const OnSection& onSection, const OnEntry& onEntry) {
    const auto next = [&](char c, size_t from) {
        const void* found = std::memchr(all.data() + from, c, all.size() - from);
        return found ? static_cast<size_t>(static_cast<const char*>(found) - all.data())
                     : all.size();
    };
    size_t nextCr = next('\r', 0);
    size_t nextLf = next('\n', 0);
    size_t pos = 0;
    while (pos < all.size()) {
        if (nextCr < pos)
            nextCr = next('\r', pos);
        if (nextLf < pos)
            nextLf = next('\n', pos);
        const size_t end = std::min(nextCr, nextLf);
        std::string_view line = TrimLeft(all.substr(pos, end - pos));
        pos = end;
        if (pos < all.size())
            pos += (all[pos] == '\r' && pos + 1 < all.size() && all[pos + 1] == '\n') ? 2 : 1;

        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            const size_t close = line.rfind(']');
            if (close != std::string_view::npos)  // no "]": not a header
                onSection(TrimRight(TrimLeft(line.substr(1, close - 1))));
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string_view key = TrimRight(line.substr(0, eq));
        if (key.empty())
            continue;
        std::string_view value = TrimRight(TrimLeft(line.substr(eq + 1)));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        onEntry(key, value);
    }
}

}  // namespace

ProfileFile ProfileFile::Parse(std::string bytes) {
    ProfileFile file;
    file.sections_->text = DecodeProfileText(std::move(bytes));
    const std::string_view all(file.sections_->text);
    Section* current = nullptr;
    // The first section (in an index, the only one) gets room for every line up front, unless
    // the file is mostly empty lines: growing step by step would touch its memory twice over.
    const auto lines = static_cast<size_t>(std::max(std::count(all.begin(), all.end(), '\n'),
                                                    std::count(all.begin(), all.end(), '\r')));
    bool reserved = false;
    ScanProfileText(
        all,
        [&](std::string_view name) {
            if (current != nullptr)
                current->Flush();
            current = file.sections_->Open(name);
            if (current != nullptr && !reserved && lines * kBytesPerEntry <= 2 * all.size()) {
                current->Reserve(lines);
                reserved = true;
            }
        },
        [&](std::string_view key, std::string_view value) {
            if (current != nullptr)
                current->Add(key, value);
        });
    if (current != nullptr)
        current->Flush();
    return file;
}

std::vector<std::vector<ProfileFile::Entry>> ProfileFile::SectionLines(
    std::string_view section) const {
    std::vector<std::vector<Entry>> sections;
    bool inside = false;
    ScanProfileText(
        sections_->text,
        [&](std::string_view name) {
            inside = EqualsNoCase(name, section);
            if (inside)
                sections.emplace_back();
        },
        [&](std::string_view key, std::string_view value) {
            if (inside)
                sections.back().push_back({key, value});
        });
    return sections;
}

const ProfileFile::Section* ProfileFile::Find(std::string_view section) const {
    return sections_->Find(section);
}

const ProfileFile::Entries& ProfileFile::SectionEntries(std::string_view section) const {
    static const Entries kNone;
    const Section* found = Find(section);
    return found ? found->entries : kNone;
}

std::vector<std::string> ProfileFile::ReadSection(std::string_view section) const {
    std::vector<std::string> keys;
    for (const Entry& entry : SectionEntries(section))
        keys.emplace_back(entry.key);
    return keys;
}

void ProfileFile::DropKeyIndexes() {
    for (const std::unique_ptr<Section>& section : sections_->list)
        section->keys.Release();
}

std::string ProfileFile::ReadString(std::string_view section, std::string_view key,
                                    std::string_view fallback) const {
    if (const Section* found = Find(section)) {
        if (found->keys.Empty()) {  // dropped, or the section has no entries
            for (const Entry& entry : found->entries) {
                if (EqualsNoCase(entry.key, key))
                    return std::string(entry.value);
            }
            return std::string(fallback);
        }
        const size_t at = found->keys.Find(
            key, [found](size_t i) -> std::string_view { return found->entries[i].key; });
        if (at != FoldedNameIndex::kEmpty)
            return std::string(found->entries[at].value);
    }
    return std::string(fallback);
}

}  // namespace varnhold
