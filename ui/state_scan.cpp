#include "ui/state_scan.h"

#include <QMetaObject>
#include <algorithm>
#include <system_error>
#include <utility>

namespace varnhold {

namespace {

// Items a thread takes at a time and hands over together: few hand-overs for a large list, and
// each soon enough for the list to fill in as it goes.
constexpr size_t kChunk = 256;
// The reading is mostly waiting for the disk and the system: two threads keep both busy on the
// machines the game runs on without crowding the window's own thread.
constexpr unsigned kMaxThreads = 2;

}  // namespace

StateScan::StateScan(const FileListItems& items, const GameInstall& game,
                     std::vector<uint32_t> rows, QObject* receiver, Deliver deliver)
    : items_(items),
      game_(game),
      rows_(std::move(rows)),
      count_(rows_.empty() ? items.size() : rows_.size()),
      receiver_(receiver),
      deliver_(std::move(deliver)) {
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
    for (unsigned i = 0; i < threads && i * kChunk < count_; ++i) {
        try {
            threads_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            break;  // no more threads: the ones started do the work
        }
    }
}

StateScan::~StateScan() {
    stopping_ = true;
    for (std::thread& thread : threads_)
        thread.join();
}

void StateScan::Work() {
    try {
        CachedFileStates states(game_);
        for (;;) {
            const size_t first = next_.fetch_add(kChunk);
            if (first >= count_ || stopping_)
                return;
            const size_t last = std::min(count_, first + kChunk);
            std::vector<Result> results;
            results.reserve(last - first);
            for (size_t i = first; i < last && !stopping_; ++i) {
                const uint32_t row = rows_.empty() ? static_cast<uint32_t>(i) : rows_[i];
                if (row >= items_.size())
                    continue;
                results.push_back(
                    {row, states.Of(items_.FileName(row), items_.Data(row).CachePath)});
            }
            QMetaObject::invokeMethod(
                receiver_,
                [deliver = deliver_, results = std::move(results)]() mutable {
                    deliver(std::move(results));
                },
                Qt::QueuedConnection);
        }
    } catch (...) {
        // Out of memory: the states not known yet stay unknown; the list itself is whole.
    }
}

}  // namespace varnhold
