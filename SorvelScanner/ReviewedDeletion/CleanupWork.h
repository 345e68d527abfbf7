// The progress and the cancel flag one cleanup run shares between its file work and the engine.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <string>

namespace sorvel {

class CleanupWork {
public:
    using Clock = std::chrono::steady_clock;

    struct Snapshot {
        enum class Phase { checking, deleting };

        Phase phase = Phase::checking;
        std::string currentName;  // last path component of the item being worked on
        int64_t checked = 0;  // entries checked so far in the run, all items together
        int64_t deleted = 0;  // entries deleted so far in the run
        Clock::time_point lastActivity;

        bool operator==(const Snapshot&) const = default;
    };

    CleanupWork();
    CleanupWork(const CleanupWork&) = delete;
    CleanupWork& operator=(const CleanupWork&) = delete;

    void phase(Snapshot::Phase phase, std::string name);
    // One-way: every later checkCancellation() throws.
    void cancel();
    // Throws CancellationError after cancel(), or when the calling task's own stop was requested.
    void checkCancellation(const std::stop_token& task = {}) const;
    // Counts one entry; the clock moves at every 128th entry of the run.
    void record(bool deleted);
    Snapshot snapshot() const;

private:
    mutable std::mutex lock_;
    bool cancelled_ = false;
    Snapshot state_;
};

}  // namespace sorvel
