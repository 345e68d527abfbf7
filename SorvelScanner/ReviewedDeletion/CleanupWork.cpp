/*
 * Keeps one cleanup run's counts, phase, current name and cancel flag behind a single mutex, so a
 * snapshot is a consistent copy even while another thread records entries. Cancelling only sets
 * the flag; the work stops where it next calls checkCancellation().
 */
#include "CleanupWork.h"

#include "platform/CancellationError.h"

namespace sorvel {

CleanupWork::CleanupWork() { state_.lastActivity = Clock::now(); }

void CleanupWork::phase(Snapshot::Phase phase, std::string name) {
    const auto now = Clock::now();
    std::lock_guard guard(lock_);
    state_.phase = phase;
    state_.currentName = std::move(name);
    state_.lastActivity = now;
}

void CleanupWork::cancel() {
    std::lock_guard guard(lock_);
    cancelled_ = true;
}

void CleanupWork::checkCancellation(const std::stop_token& task) const {
    bool cancelled;
    {
        std::lock_guard guard(lock_);
        cancelled = cancelled_;
    }
    if (cancelled) throw CancellationError();
    sorvel::checkCancellation(task);
}

void CleanupWork::record(bool deleted) {
    std::lock_guard guard(lock_);
    if (deleted)
        ++state_.deleted;
    else
        ++state_.checked;
    // Checked and deleted entries count together, so totals of 128, 256 and so on read the clock.
    if (((state_.checked + state_.deleted) & 127) == 0) state_.lastActivity = Clock::now();
}

CleanupWork::Snapshot CleanupWork::snapshot() const {
    std::lock_guard guard(lock_);
    return state_;
}

}  // namespace sorvel
