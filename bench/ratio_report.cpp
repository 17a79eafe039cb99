/*
 * A console reporter that prints the usual table and also keeps each benchmark's median time and
 * counters by name. Helpers print one ratio per line against a target. The main program runs the
 * benchmarks with MedianReporter, then looks up the stored values by name and passes them to
 * PrintRatio.
 */
#include "bench/ratio_report.h"

#include <unistd.h>

#include <iomanip>
#include <thread>

namespace varnhold::bench {

namespace {

double Seconds(double value, benchmark::TimeUnit unit) {
    // The multiplier is units per second, so 2500 µs / 1e6 gives 0.0025 s.
    return value / benchmark::GetTimeUnitMultiplier(unit);
}

std::string NameOf(const benchmark::BenchmarkReporter::Run& run) {
    // The key is "Function/args", such as "ListProcess/1000", or the function name alone when
    // there are no args.
    std::string name = run.run_name.function_name;
    if (!run.run_name.args.empty())
        name += "/" + run.run_name.args;
    return name;
}

}  // namespace

// Colours only on a terminal: the figures often end up in a log.
MedianReporter::MedianReporter()
    : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

void MedianReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // Failed runs store nothing, so later lookups of them give nullopt.
        if (run.error_occurred)
            continue;
        // Only the median aggregate in time units is kept; other aggregates are skipped.
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" &&
                            run.aggregate_unit == benchmark::kTime;
        // A single run is its own median.
        const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        if (!median && !single)
            continue;
        // A later run of the same name overwrites the earlier values.
        Medians& medians = medians_[NameOf(run)];
        medians.seconds = Seconds(run.GetAdjustedRealTime(), run.time_unit);
        for (const auto& [counter, value] : run.counters)
            medians.counters[counter] = value.value;
    }
}

std::optional<double> MedianReporter::Median(const std::string& name) const {
    const auto it = medians_.find(name);
    if (it == medians_.end())
        return std::nullopt;
    return it->second.seconds;
}

std::optional<double> MedianReporter::MedianCounter(const std::string& name,
                                                    const std::string& counter) const {
    const auto it = medians_.find(name);
    if (it == medians_.end())
        return std::nullopt;
    const auto found = it->second.counters.find(counter);
    if (found == it->second.counters.end())
        return std::nullopt;
    return found->second;
}

bool PrintRatio(std::ostream& out, std::string_view label, std::optional<double> ratio,
                double limit) {
    // The label is padded to 52 columns, left-aligned.
    out << "  " << std::left << std::setw(52) << label << std::right;
    if (!ratio) {
        out << "   not measured (filtered out or failed)\n";
        return false;
    }
    // A ratio at or below the limit counts as met.
    const bool met = *ratio <= limit;
    out << std::fixed << std::setprecision(2) << std::setw(7) << *ratio;
    // A limit of 0 or less prints the value with no target, yet still returns false for any
    // positive ratio; for example, 0.08 against 0.1 prints MET.
    if (limit > 0)
        out << "   target <= " << limit << "   " << (met ? "MET" : "MISSED");
    out << "\n";
    // Resets fixed notation so later output on the stream prints as before.
    out.unsetf(std::ios::floatfield);
    return met;
}

bool PrintRatio(std::ostream& out, std::string_view label, std::optional<double> numerator,
                std::optional<double> denominator, double limit) {
    std::optional<double> ratio;
    // A missing or non-positive denominator leaves the ratio empty, so the line reads "not
    // measured".
    if (numerator && denominator && *denominator > 0)
        ratio = *numerator / *denominator;
    return PrintRatio(out, label, ratio, limit);
}

void PrintSummaryHeading(std::ostream& out) {
    out << "\nSummary (medians over the repetitions; " << std::thread::hardware_concurrency()
        << " cores):\n";
}

}  // namespace varnhold::bench
