#include <ctime>

#include "platform/time/calendar_day.h"

namespace varnhold {

std::optional<int32_t> LocalDayOf(int64_t secondsSince1970) {
    // Whatever the width of time_t: outside these years there is no date to show.
    if (!HasDate(secondsSince1970))
        return std::nullopt;
    const auto moment = static_cast<time_t>(secondsSince1970);
    std::tm local{};
    if (::localtime_r(&moment, &local) == nullptr)
        return std::nullopt;
    return DayOfDate(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                     static_cast<unsigned>(local.tm_mday));
}

int32_t LocalToday() {
    return LocalDayOf(static_cast<int64_t>(std::time(nullptr))).value_or(0);
}

}  // namespace varnhold
