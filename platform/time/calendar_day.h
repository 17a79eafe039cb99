#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace varnhold {

// Days of the calendar, counted from 1970-01-01 (day 0); earlier days are negative.

// The day in the user's time zone on which the moment `secondsSince1970` (UTC) falls; nullopt
// when the system cannot tell it (a moment before year 1 or after year 9999).
std::optional<int32_t> LocalDayOf(int64_t secondsSince1970);

// Today, in the user's time zone.
int32_t LocalToday();

// True for a moment of years 1 to 9999 (in UTC), the days that have a date to show.
bool HasDate(int64_t secondsSince1970);

// "YYYY-MM-DD" of a day of years 1 to 9999.
std::string DayText(int32_t day);

// The day of a date of the proleptic Gregorian calendar.
int32_t DayOfDate(int year, unsigned month, unsigned dayOfMonth);

}  // namespace varnhold
