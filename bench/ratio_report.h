#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace varnhold::bench {

// Shows the runs as the console reporter does, and keeps each benchmark's medians (over its
// repetitions) of the time and of the counters, so that the program can print the ratios its
// targets are stated in.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter();
    void ReportRuns(const std::vector<Run>& runs) override;

    // The median time in seconds of a benchmark named like "CatalogRead/100000".
    std::optional<double> Median(const std::string& name) const;
    // The median of one of its counters.
    std::optional<double> MedianCounter(const std::string& name, const std::string& counter) const;

private:
    struct Medians {
        double seconds = 0;
        std::map<std::string, double> counters;
    };
    std::map<std::string, Medians> medians_;
};

// Prints a ratio beside its target, "MET" when at most `limit`, and returns whether it is met.
// A `limit` of 0 prints the ratio alone, for reference.
bool PrintRatio(std::ostream& out, std::string_view label, std::optional<double> ratio,
                double limit);
// The same for the ratio of two figures.
bool PrintRatio(std::ostream& out, std::string_view label, std::optional<double> numerator,
                std::optional<double> denominator, double limit);

// Prints the heading of the summary, with the machine's cores.
void PrintSummaryHeading(std::ostream& out);

}  // namespace varnhold::bench
