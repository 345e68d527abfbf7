#include "SorvelScanner/Duplicates/DuplicateProgressReporter.h"

#include <chrono>

#include "SorvelScanner/Duplicates/DuplicateFinder.h"

namespace sorvel {

uint64_t DuplicateProgressReporter::now() {
    return uint64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

void DuplicateProgressReporter::startFile(const std::string& path) {
    if (!sink_) return;
    std::lock_guard guard(pathLock_);
    currentPath_ = path;
    pathChanged_ = true;
}

void DuplicateProgressReporter::finishFile(int64_t uncountedBytes) {
    comparedBytes_.fetch_add(uncountedBytes, std::memory_order_relaxed);
    comparedCount_.fetch_add(1, std::memory_order_relaxed);
}

void DuplicateProgressReporter::deliver() {
    if (!sink_) return;
    if (state.stage == DuplicateProgress::Stage::comparing) {
        state.comparedCount = comparedCount_.load(std::memory_order_relaxed);
        state.comparedBytes = comparedBytes_.load(std::memory_order_relaxed);
        std::lock_guard guard(pathLock_);
        if (pathChanged_) state.currentPath = currentPath_;
        pathChanged_ = false;
    }
    sink_(state);
}

void DuplicateProgressReporter::sendNow() {
    if (!sink_) return;
    last_ = now();
    deliver();
}

void DuplicateProgressReporter::send() { deliver(); }

void DuplicateProgressReporter::throttled() {
    if (!sink_ || stop_.stop_requested()) return;
    const uint64_t reading = now();
    if (reading - last_ >= uint64_t(DuplicateFinder::progressInterval)) {
        last_ = reading;
        deliver();
    }
}

}  // namespace sorvel
