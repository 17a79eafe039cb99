#include "game/purge_day.h"

#include "platform/time/calendar_day.h"

namespace varnhold {

std::optional<int> PurgeCacheDaysFrom(std::string_view setting) {
    while (!setting.empty() && (setting.front() == ' ' || setting.front() == '\t'))
        setting.remove_prefix(1);
    while (!setting.empty() && (setting.back() == ' ' || setting.back() == '\t'))
        setting.remove_suffix(1);
    if (setting.empty() || setting.size() > 9)
        return std::nullopt;
    int days = 0;
    for (const char c : setting) {
        if (c < '0' || c > '9')
            return std::nullopt;
        days = days * 10 + (c - '0');
    }
    if (days == 0 || days > kMaxPurgeCacheDays)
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

}  // namespace varnhold
