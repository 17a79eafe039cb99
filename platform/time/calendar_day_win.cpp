#include <ctime>

#include "platform/time/calendar_day.h"

namespace varnhold {

std::optional<int32_t> LocalDayOf(int64_t secondsSince1970) {
    // The C runtime converts moments from 1970 to the year 3000 only; outside them, the day in
    // UTC is as near as it gets.
    if (!HasDate(secondsSince1970))
        return std::nullopt;
    const __time64_t moment = secondsSince1970;
    std::tm local{};
    if (secondsSince1970 >= 0 && secondsSince1970 < 32503680000 &&
        ::_localtime64_s(&local, &moment) == 0) {
        return DayOfDate(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                         static_cast<unsigned>(local.tm_mday));
    }
    const int64_t days =
        secondsSince1970 >= 0 ? secondsSince1970 / 86400 : -((-secondsSince1970 + 86399) / 86400);
    return static_cast<int32_t>(days);
}

int32_t LocalToday() {
    return LocalDayOf(static_cast<int64_t>(::_time64(nullptr))).value_or(0);
}

}  // namespace varnhold
