// list's lines made ahead of knowing which are wanted, then written in order as each is decided.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/prepared_lines.h"

namespace varnhold {
namespace {

// What a stream holds from its start.
std::string Contents(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, got);
    return text;
}

TEST(PreparedLines, WritesTheDecidedLinesInOrderAndDropsTheRest) {
    // Each step: W n writes the line prepared for place n, R n writes "rN" for it instead.
    struct Step {
        char kind;
        size_t place;
    };
    const struct {
        const char* name;
        std::vector<size_t> places;  // prepared, each as "pN\n"
        size_t budget;
        std::vector<Step> steps;
        std::string written;
    } cases[] = {
        {"all wanted", {0, 1, 2}, 64, {{'W', 0}, {'W', 1}, {'W', 2}}, "p0\np1\np2\n"},
        {"gaps dropped", {0, 2, 5, 7}, 64, {{'W', 2}, {'W', 7}}, "p2\np7\n"},
        {"one written otherwise", {1, 2, 3}, 64, {{'W', 1}, {'R', 2}, {'W', 3}}, "p1\nr2\np3\n"},
        {"never decided, never written", {0, 1, 2}, 64, {{'W', 0}}, "p0\n"},
        {"past what was prepared", {0, 1}, 64, {{'W', 1}, {'R', 4}, {'R', 9}}, "p1\nr4\nr9\n"},
        {"a place with nothing prepared", {0, 4}, 64, {{'R', 2}, {'W', 4}}, "r2\np4\n"},
        // Room for two lines only: the third is refused, and comes as itself later.
        {"out of room", {0, 1, 2}, 7, {{'W', 0}, {'W', 1}, {'R', 2}}, "p0\np1\nr2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        {
            PreparedLines lines(out, c.budget);
            size_t taken = 0;
            for (const size_t place : c.places) {
                if (!lines.Prepare(place, "p" + std::to_string(place) + "\n"))
                    break;
                ++taken;
            }
            EXPECT_EQ(taken, c.budget >= 12 ? c.places.size() : c.budget / 3);
            for (const Step& step : c.steps) {
                if (step.kind == 'W')
                    lines.WritePrepared(step.place);
                else
                    lines.Write(step.place, "r" + std::to_string(step.place) + "\n");
            }
        }
        EXPECT_EQ(Contents(out), c.written);
        std::fclose(out);
    }
}

// A long listing goes out as it is decided, not all at the end.
TEST(PreparedLines, KeptLinesGoOutBeforeTheEnd) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    const std::string line(1000, 'x');
    PreparedLines lines(out, 4u << 20);
    for (size_t place = 0; place < 3000; ++place)
        ASSERT_TRUE(lines.Prepare(place, line));
    for (size_t place = 0; place < 2000; ++place)
        lines.WritePrepared(place);
    std::fflush(out);
    EXPECT_GE(std::ftell(out), 1000000L);
    lines.Finish();
    EXPECT_EQ(Contents(out).size(), 2000u * line.size());
    std::fclose(out);
}

}  // namespace
}  // namespace varnhold
