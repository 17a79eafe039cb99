#include "bench/tip_bench.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QTreeView>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench/run_folder.h"
#include "tests/support/package_writer.h"
#include "tests/support/scripted_dialogs.h"
#include "ui/file_list.h"
#include "ui/main.h"

namespace varnhold::bench {

namespace {

constexpr int kRows = 50;
// How long the events are let run after each rest, for the read to come in and the tip to
// fill in.
constexpr int kSettleMs = 40;

struct TipGame {
    std::string indexPath;
    std::string cacheFolder;
};

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A game whose cache holds 50 maps, "DM-Tip00.unr" on, and 50 text files, "Tip00.int" on.
const TipGame& BenchTipGame() {
    static TipGame game;
    static std::once_flag made;
    std::call_once(made, [] {
        const std::string cache = RunFolder() + "/tip-game/Cache/";
        std::filesystem::create_directories(cache);
        std::string index = "[Cache]\r\n";
        for (int i = 0; i < kRows; ++i) {
            const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
            test::TestMap map;
            map.title = "Tip Arena " + n;
            map.author = "Varnhold";
            map.players = "2-4";
            map.screenshot = test::TestTexture{"Screenshot", 3, 512, 256};
            const test::TestPackage package = test::MapPackage(map);
            const std::string mapKey = test::KeyOf(test::GuidFor("tip map " + n));
            WriteBytes(cache + mapKey + ".uxx", test::WritePackage(package).bytes);
            index += mapKey + "=DM-Tip" + n + ".unr\r\n";
            const std::string textKey = test::KeyOf(test::GuidFor("tip text " + n));
            WriteBytes(cache + textKey + ".uxx", std::string(4000, 'x'));
            index += textKey + "=Tip" + n + ".int\r\n";
        }
        WriteBytes(cache + "cache.ini", index);
        game = {cache + "cache.ini", cache};
    });
    return game;
}

// Runs the events for `ms`, one at a time, and returns the longest any one took.
double LongestWhileSettling(int ms) {
    double longest = 0;
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < ms) {
        QElapsedTimer one;
        one.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        longest = std::max(longest, one.nsecsElapsed() / 1e6);
    }
    return longest;
}

// Rests the mouse on each row whose name starts with `prefix`, as a person sweeping down the
// list; the longest stall of the window's thread in milliseconds.
double Sweep(TForm1& form, const QString& prefix) {
    auto* view = static_cast<QTreeView*>(form.FileList);
    QAbstractItemModel* model = view->model();
    double longest = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (!index.data().toString().startsWith(prefix))
            continue;
        view->scrollTo(index);
        QCoreApplication::processEvents();
        const QPoint at = view->visualRect(index).center();
        const QPoint global = view->viewport()->mapToGlobal(at);
        QCursor::setPos(global);
        QHelpEvent rest(QEvent::ToolTip, at, global);
        QElapsedTimer handled;
        handled.start();
        QApplication::sendEvent(view->viewport(), &rest);
        longest = std::max(longest, handled.nsecsElapsed() / 1e6);
        longest = std::max(longest, LongestWhileSettling(kSettleMs));
    }
    return longest;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

void TipSweep(benchmark::State& state) {
    const TipGame& game = BenchTipGame();
    std::vector<double> maps, texts, ratios;
    for (auto _ : state) {
        // A fresh window each time: nothing of the last sweep is kept in its picture cache.
        TForm1 form(std::make_shared<ScriptedDialogs>());
        form.show();
        QCoreApplication::processEvents();
        CacheDir = game.cacheFolder;
        form.LoadCacheIndex(game.indexPath);
        QCoreApplication::processEvents();
        const bool mapsFirst = state.iterations() % 2 == 0;
        const double first = Sweep(form, mapsFirst ? "DM-Tip" : "Tip");
        const double second = Sweep(form, mapsFirst ? "Tip" : "DM-Tip");
        const double map = mapsFirst ? first : second;
        const double text = mapsFirst ? second : first;
        maps.push_back(map);
        texts.push_back(text);
        ratios.push_back(text > 0 ? map / text : 0);
        state.SetIterationTime((map + text) / 1e3);
    }
    state.counters["map_stall_ms"] = Median(maps);
    state.counters["text_stall_ms"] = Median(texts);
    state.counters["x_text"] = Median(ratios);
}

}  // namespace varnhold::bench
