#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory/huge_pages.h"

namespace varnhold {

// A Windows profile (.ini) file, read and parsed once; sections, keys and values then come
// from that one parse. Text is held as UTF-8 whatever the file's encoding. The reading rules
// are those of the Windows profile reader without its size limits: see profile_file.cpp.
class ProfileFile {
public:
    // Views into the file's text, which the ProfileFile keeps: valid while it lives. An index of
    // a million keys then costs its text plus a few words a key, not a string per key and value.
    struct Entry {
        std::string_view key;
        std::string_view value;
    };
    // A section's entries: for a large index, one block in huge pages where they can be had.
    using Entries = std::vector<Entry, LargeBlockAllocator<Entry>>;

    // A missing, unreadable or empty file reads as a file without sections.
    static ProfileFile Read(const std::string& path);
    // nullopt when the file cannot be read: missing, unreadable, or not a regular file (a
    // folder, a named pipe, a device: never waited on). `problem` then says why, as
    // "No such file or directory" or "not a regular file".
    static std::optional<ProfileFile> Load(const std::string& path, std::string& problem);
    static ProfileFile Parse(std::string bytes);

    // The entries of the first section of that name (any case), one per key (any case), in
    // file order, each with the value of its first line. Empty when there is no such section.
    const Entries& SectionEntries(std::string_view section) const;
    // Every entry line of each section of that name, a key repeated on several lines once per
    // line: one list a section, in file order. For files read as the game engine reads them,
    // where a section that appears again adds to the first, and for settings read as lists, such
    // as the game's "Paths=" lines.
    std::vector<std::vector<Entry>> SectionLines(std::string_view section) const;
    // The key names of that section, in file order.
    std::vector<std::string> ReadSection(std::string_view section) const;
    // The value of a key (any case) in that section, or `fallback` when it has none.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view fallback) const;
    // Gives back the tables that find a key among a section's entries (two slots a key: 2 MB
    // for an index of 100,000), for a reader that only walks the entries. ReadString still
    // answers, looking through the entries one by one.
    void DropKeyIndexes();

    ProfileFile();
    ~ProfileFile();
    ProfileFile(ProfileFile&&) noexcept;
    ProfileFile& operator=(ProfileFile&&) noexcept;

private:
    struct Section;
    struct Sections;
    const Section* Find(std::string_view section) const;
    std::unique_ptr<Sections> sections_;
};

// Turns the bytes of a profile file into UTF-8: a UTF-16 (LE or BE) or UTF-8 byte-order mark
// decides the encoding; without one, valid UTF-8 sequences are read as UTF-8 and every other
// byte as Windows-1252. Bytes that are already UTF-8 are handed back without a copy.
std::string DecodeProfileText(std::string bytes);

}  // namespace varnhold
