// A Home scan or recheck as the main thread sees it.
#pragma once

#include <stop_token>

namespace sorvel {

// Marked cancelled on the main thread; its worker sees the stop.
struct HomeScanTask {
    bool cancelled = false;
    std::stop_source stop = {};

    void cancel() {
        cancelled = true;
        stop.request_stop();
    }
};

}  // namespace sorvel
