// What a duplicate analysis has done so far, gathered from its workers and sent, throttled, from its own thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>

#include "SorvelScanner/Duplicates/DuplicateProgress.h"

namespace sorvel {

// The analysing thread owns `state` and alone calls the sink; workers hashing on other threads record the file
// they start and the bytes they compare, which the next report folds in. Once a stop is requested, throttled
// reports are no longer sent.
class DuplicateProgressReporter {
public:
    using Sink = std::function<void(const DuplicateProgress&)>;

    DuplicateProgressReporter(const Sink& sink, std::stop_token stop) : sink_(sink), stop_(std::move(stop)) {}

    bool active() const { return bool(sink_); }
    // Built by the analysing thread while no worker runs.
    DuplicateProgress state;

    // Any thread: a file's hashing starts; bytes of it were read; it is done (counted whole, whatever was read).
    void startFile(const std::string& path);
    void addComparedBytes(int64_t bytes) { comparedBytes_.fetch_add(bytes, std::memory_order_relaxed); }
    void finishFile(int64_t uncountedBytes);

    // The analysing thread only.
    void sendNow();  // sets the time of the last report
    void send();  // leaves it
    void throttled();

private:
    static uint64_t now();
    void deliver();

    const Sink& sink_;
    std::stop_token stop_;
    uint64_t last_ = 0;
    std::atomic<int64_t> comparedCount_{0};
    std::atomic<int64_t> comparedBytes_{0};
    std::mutex pathLock_;
    std::string currentPath_;
    bool pathChanged_ = false;
};

}  // namespace sorvel
