#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "catalog/cache_catalog.h"

namespace varnhold {

// True when `name` matches the shell-style `pattern` without regard to letter case: "*" stands
// for any run of characters, "?" for one character, "[...]" for one of a set ("[!...]" or
// "[^...]" for one not in it, "a-z" for a range), and "\" takes the next character literally.
// Characters are UTF-8 code points; a byte that is not valid UTF-8 counts as one character.
bool MatchesName(std::string_view pattern, std::string_view name);

struct Selection {
    std::vector<const CacheEntry*> entries;  // in catalog order, each once
    std::vector<std::string> patterns;       // for each entry, the first pattern that matched it
    std::vector<std::string> unmatched;      // patterns that matched no entry, in given order
};

// What a NAME may stand for: a cached file's name, or also its package's name ("CTF-Face.unr"
// or "CTF-Face"), as info and deps take it.
enum class NameKinds { FileName, FileOrPackageName };

// The catalog entries whose names match any of `patterns`. A pattern equal to some entry's name
// (without regard to case) is taken as that name, not as a pattern.
Selection SelectEntries(const CacheCatalog& catalog, const std::vector<std::string>& patterns,
                        NameKinds kinds = NameKinds::FileName);

// The cached files' names closest to `pattern`, a NAME that matched nothing, by the letters
// that differ (see Suggestions); a file is near when its name or its package's name is.
std::vector<std::string> ClosestNames(const CacheCatalog& catalog, std::string_view pattern);

}  // namespace varnhold
