/*
 * Converts between proleptic Gregorian dates and day numbers by arithmetic alone. Years are
 * counted from 1 March so that the leap day falls last, and DayText undoes DayOfDate step by step.
 */
#include "platform/time/calendar_day.h"

#include <cstdio>

namespace varnhold {

// Days to and from dates: the civil calendar's 400-year cycles, whose length in days is fixed.
int32_t DayOfDate(int year, unsigned month, unsigned dayOfMonth) {
    // January and February belong to the year before, which puts the leap day at the end of the
    // shifted year.
    year -= month <= 2 ? 1 : 0;
    // Rounds down for negative years, so year -1 falls in era -1.
    const int era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + dayOfMonth - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // For 1970-01-01: year 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080, and 4 ×
    // 146097 + 135080 − 719468 = 0.
    return era * 146097 + static_cast<int32_t>(dayOfEra) - 719468;
}

bool HasDate(int64_t secondsSince1970) {
    constexpr int64_t kFirst = -62135596800;  // 0001-01-01
    constexpr int64_t kLast = 253402300799;   // 9999-12-31 23:59:59
    return secondsSince1970 >= kFirst && secondsSince1970 <= kLast;
}

std::string DayText(int32_t day) {
    const int32_t z = day + 719468;
    const int32_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(z - era * 146097);
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    const unsigned dayOfMonth = dayOfYear - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    const int year = static_cast<int>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", year, month, dayOfMonth);
    return text;
}

}  // namespace varnhold
