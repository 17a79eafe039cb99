/*
 * Times the program from process start to a painted window by running itself as a probe. The
 * parent builds two Wine prefixes, one for an empty game and one for the large cache, then points
 * WINEPREFIX at each in turn and starts a probe. The probe prints a CLOCK_MONOTONIC stamp once the
 * list's viewport has painted. The parent subtracts its own stamp, taken just before the start.
 */
#include "bench/window_visible.h"

#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "bench/probe_process.h"
#include "bench/run_folder.h"
#include "bench/wine_prefix_fixture.h"
#include "ui/app_icon.h"
#include "ui/main.h"

namespace varnhold::bench {

namespace {

namespace fs = std::filesystem;

// A game folder whose cache index lists nothing.
std::string EmptyGame() {
    const std::string game = RunFolder() + "/empty-game/";
    fs::create_directories(game + "Cache");
    std::ofstream(game + "Cache/cache.ini") << "[Cache]\r\n";
    return game;
}

int64_t MonotonicNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Nanoseconds on a clock shared by all processes, so the parent's and the probe's stamps
    // compare: started at 5.0e9 and drawn at 5.32e9 gives 0.32 s.
    return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// One probe started on `prefix`: seconds from before the start to the drawn window.
std::optional<double> OneRun(const std::string& self, const std::string& prefix, size_t entries) {
    ::setenv("WINEPREFIX", prefix.c_str(), 1);
    const int64_t start = MonotonicNanoseconds();
    const std::optional<std::string> output = RunProbe(self, {kVisibleProbeFlag});
    if (!output)
        return std::nullopt;
    std::istringstream fields(*output);
    int64_t visible = 0;
    size_t listed = 0;
    // A reply that does not parse, or that lists other than `entries` items, is rejected.
    if (!(fields >> visible >> listed) || listed != entries)
        return std::nullopt;
    return static_cast<double>(visible - start) / 1e9;
}

// Notes when the list's viewport has been painted.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted = true;
        // Returns false so the paint still reaches the viewport.
        return false;
    }
};

}  // namespace

std::optional<TimeToVisible> MeasureTimeToVisible(const std::string& self,
                                                  const GeneratedCache& large, int pairs) {
    const char* old = std::getenv("WINEPREFIX");
    const std::string kept = old != nullptr ? old : "";
    const std::string emptyPrefix = WinePrefixFor(EmptyGame(), "visible-prefix-empty");
    const std::string largePrefix = WinePrefixFor(large.gameFolder, "visible-prefix-large");
    TimeToVisible times;
    bool failed = false;
    // The result of this first run is discarded.
    OneRun(self, emptyPrefix, 0);  // the program's files into the page cache
    for (int i = 0; i < pairs && !failed; ++i) {
        std::optional<double> empty, full;
        // Even pairs run the empty cache first and odd pairs the large one first. With 7 pairs
        // that is 4 and 3, so neither cache always runs second.
        if (i % 2 == 0) {
            empty = OneRun(self, emptyPrefix, 0);
            full = OneRun(self, largePrefix, large.entries);
        } else {
            full = OneRun(self, largePrefix, large.entries);
            empty = OneRun(self, emptyPrefix, 0);
        }
        // The first failed pair ends the loop, and the whole measurement then returns nullopt.
        failed = !empty || !full;
        if (!failed) {
            times.empty.push_back(*empty);
            times.large.push_back(*full);
            times.ratios.push_back(*full / *empty);
        }
    }
    ::setenv("WINEPREFIX", kept.c_str(), 1);
    if (failed)
        return std::nullopt;
    return times;
}

int RunVisibleProbe(int argc, char** argv) {
    // As the program starts (app/main.cpp).
    auto startupRead = std::make_unique<StartupCacheRead>();
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName("Varnhold");
    QApplication::setWindowIcon(AppIcon());
    TForm1 form;
    form.UseStartupRead(std::move(startupRead));
    PaintWatch watch;
    form.FileList->viewport()->installEventFilter(&watch);
    form.show();
    QElapsedTimer waited;
    waited.start();
    while (!watch.painted) {
        // A window not painted after 120,000 ms of waiting makes the probe exit with 1.
        if (waited.elapsed() > 120'000)
            return 1;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // Stamped only after the paint event has been seen.
    const int64_t visible = MonotonicNanoseconds();
    std::cout << visible << " " << form.FileList->Count() << "\n";
    return 0;
}

}  // namespace varnhold::bench
