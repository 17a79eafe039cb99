/*
 * Builds the byte part of the progress line from bytes done, bytes in all and seconds gone: a bar
 * of kBarWidth cells, a whole percent, and, once some bytes have gone in a positive time, the
 * average rate so far and the time left at that rate. Two local helpers format the rate and the
 * duration.
 */
#include "cli/progress_text.h"

#include <cmath>
#include <cstdio>

namespace varnhold {

namespace {

constexpr int kBarWidth = 20;

// "512 B/s", "12.3 MiB/s".
std::string RateText(double bytesPerSecond) {
    const char* const units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    size_t unit = 0;
    // Divides by 1024 until the value is below 1024 or TiB is reached: 12,900,000 B/s becomes 12.3
    // MiB/s, and bytes alone show no decimal.
    while (bytesPerSecond >= 1024 && unit + 1 < std::size(units)) {
        bytesPerSecond /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s/s" : "%.1f %s/s", bytesPerSecond,
                  units[unit]);
    return text;
}

// "0:04", "1:02:03".
std::string DurationText(double seconds) {
    // Rounds up, so 3.2 seconds left reads "0:04" rather than "0:03"; 3723 seconds reads
    // "1:02:03".
    const auto whole = static_cast<unsigned long long>(std::ceil(seconds));
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", whole / 3600, whole / 60 % 60,
                      whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%llu:%02llu", whole / 60, whole % 60);
    }
    return text;
}

}  // namespace

std::string ByteProgressText(uint64_t copied, uint64_t total, double seconds) {
    // Clamped so the bar and percent never pass full; an empty total counts as done.
    if (copied > total)
        copied = total;
    const double share =
        total == 0 ? 1.0 : static_cast<double>(copied) / static_cast<double>(total);
    // 45 of 100 bytes gives share 0.45, so 9 '=' cells and a '>' in cell 9; at share 1.0 filled is
    // 20 and no '>' is drawn.
    const int filled = static_cast<int>(share * kBarWidth);
    std::string bar = "[";
    for (int i = 0; i < kBarWidth; ++i)
        bar += i < filled ? '=' : i == filled ? '>' : ' ';
    bar += "]";
    char percent[8];
    std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(share * 100));
    // No rate from nothing yet: a first report comes at the start.
    if (seconds <= 0 || copied == 0)
        return bar + " " + percent + "  -- B/s  --:-- left";
    const double rate = static_cast<double>(copied) / seconds;
    return bar + " " + percent + "  " + RateText(rate) + "  " +
           DurationText(static_cast<double>(total - copied) / rate) + " left";
}

}  // namespace varnhold
