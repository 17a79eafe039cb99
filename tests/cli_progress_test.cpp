// The words of varnhold-cli's progress line for a file's bytes, apart from the terminal.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "cli/progress_text.h"

namespace varnhold {
namespace {

constexpr uint64_t kMiB = 1024 * 1024;

TEST(ByteProgress, ABarTheShareTheRateAndTheTimeLeft) {
    const struct {
        uint64_t copied;
        uint64_t total;
        double seconds;
        std::string text;
    } cases[] = {
        // The first report, at the start: no rate yet.
        {0, 100 * kMiB, 0, "[>                   ]   0%  -- B/s  --:-- left"},
        {50 * kMiB, 100 * kMiB, 5, "[==========>         ]  50%  10.0 MiB/s  0:05 left"},
        {1024 * kMiB, 3072 * kMiB, 10, "[======>             ]  33%  102.4 MiB/s  0:20 left"},
        // A slow disk: hours left.
        {kMiB, 4096 * kMiB, 1, "[>                   ]   0%  1.0 MiB/s  1:08:15 left"},
        {100, 100, 2, "[====================] 100%  50 B/s  0:00 left"},
        {0, 0, 0, "[====================] 100%  -- B/s  --:-- left"},
        // A file that grew while it was read shows as done, never past it.
        {300, 200, 1, "[====================] 100%  200 B/s  0:00 left"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ByteProgressText(c.copied, c.total, c.seconds), c.text);
    }
}

}  // namespace
}  // namespace varnhold
