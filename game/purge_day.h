#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace varnhold {

// The game deletes every cached file it has not used for PurgeCacheDays days, at its next
// start; using a file sets the stored file's modification time again, so the day moves.

// No purge is set further off than this (a hundred years): a larger setting is no day at all.
inline constexpr int kMaxPurgeCacheDays = 36500;

// How near a purge day must be before a file counts as at risk: a week. The window warns of
// such files, and `varnhold-cli list --at-risk` lists them unless told another number of days.
inline constexpr int kPurgeWarningDays = 7;

// PurgeCacheDays as the game reads it, as C's atoi does: blanks, an optional sign, then the digits
// up to the first other character ("7x" and "+7" are 7 days, "3.5" is 3). A number of days from
// 1 to kMaxPurgeCacheDays; nullopt for 0 (never purged), "", a negative or larger number, or a
// setting that does not start with digits ("abc").
std::optional<int> PurgeCacheDaysFrom(std::string_view setting);

// The day (see calendar_day.h) on which a stored file last modified at `modifiedAt` (seconds
// since 1970) is deleted: the day `purgeCacheDays` days later falls on, in the user's time zone.
// nullopt when that day has no date.
std::optional<int32_t> PurgeDayOf(int64_t modifiedAt, int purgeCacheDays);

// True when a file purged on `purgeDay` goes within `days` days from `today`, or already went.
bool PurgeIsDue(int32_t purgeDay, int32_t today, int days);

// True when `purgeDay` is past on `today`: the game deletes the file when it next starts.
bool PurgeIsOverdue(int32_t purgeDay, int32_t today);

}  // namespace varnhold
