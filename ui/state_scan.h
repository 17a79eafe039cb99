#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "catalog/cached_file_state.h"
#include "game/game_install.h"
#include "ui/file_list_items.h"

namespace varnhold {

// Works out the states of a list's items (CachedFileStates) on threads of its own, a chunk of
// items at a time, and hands each chunk to `deliver` on the thread of `receiver` (the window's)
// as it is done, so a large cache is worked out while the window answers. The items must stay
// as they are until the scan is destroyed.
class StateScan {
public:
    struct Result {
        uint32_t row;
        CachedFileState state;
    };
    using Deliver = std::function<void(std::vector<Result>)>;

    // The items of `rows`, in their order (all items when `rows` is empty). `receiver` must
    // outlive the scan.
    StateScan(const FileListItems& items, const GameInstall& game, std::vector<uint32_t> rows,
              QObject* receiver, Deliver deliver);
    // Stops the threads at their next item and waits for them. A chunk handed over before may
    // still be delivered after: `deliver` must tell a stale one.
    ~StateScan();
    StateScan(const StateScan&) = delete;
    StateScan& operator=(const StateScan&) = delete;

private:
    void Work();

    const FileListItems& items_;
    const GameInstall game_;
    const std::vector<uint32_t> rows_;
    const size_t count_;
    QObject* const receiver_;  // outlives the scan
    const Deliver deliver_;
    std::atomic<size_t> next_{0};
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> threads_;
};

}  // namespace varnhold
