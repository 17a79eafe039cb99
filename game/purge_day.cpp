#include "game/purge_day.h"

#include "platform/time/calendar_day.h"

namespace varnhold {

namespace {

// White space as C's isspace knows it in the "C" locale.
bool IsCSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

std::optional<int> PurgeCacheDaysFrom(std::string_view setting) {
    // As C's atoi reads it, which is how the engine reads it: blanks, a sign, then digits up to
    // the first other character.
    size_t at = 0;
    while (at < setting.size() && IsCSpace(setting[at]))
        ++at;
    bool negative = false;
    if (at < setting.size() && (setting[at] == '+' || setting[at] == '-'))
        negative = setting[at++] == '-';
    // Counting stops past the bound: a longer run of digits is no day either way.
    int days = 0;
    for (; at < setting.size() && setting[at] >= '0' && setting[at] <= '9'; ++at) {
        if (days <= kMaxPurgeCacheDays)
            days = days * 10 + (setting[at] - '0');
    }
    if (negative || days == 0 || days > kMaxPurgeCacheDays)
        return std::nullopt;
    return days;
}

std::optional<int32_t> PurgeDayOf(int64_t modifiedAt, int purgeCacheDays) {
    // Times the system cannot have written are refused before they could overflow.
    constexpr int64_t kBound = int64_t{1} << 50;
    if (modifiedAt < -kBound || modifiedAt > kBound || purgeCacheDays <= 0)
        return std::nullopt;
    return LocalDayOf(modifiedAt + int64_t{purgeCacheDays} * 86400);
}

bool PurgeIsDue(int32_t purgeDay, int32_t today, int days) {
    return int64_t{purgeDay} - today <= days;
}

bool PurgeIsOverdue(int32_t purgeDay, int32_t today) {
    return purgeDay < today;
}

}  // namespace varnhold
