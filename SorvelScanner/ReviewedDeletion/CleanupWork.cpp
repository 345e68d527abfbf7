#include "CleanupWork.h"

#include "platform/CancellationError.h"

namespace sorvel {

CleanupWork::CleanupWork() { _state.lastActivity = Clock::now(); }

void CleanupWork::phase(Snapshot::Phase phase, std::string name) {
    const auto now = Clock::now();
    std::lock_guard guard(_lock);
    _state.phase = phase;
    _state.currentName = std::move(name);
    _state.lastActivity = now;
}

void CleanupWork::cancel() {
    std::lock_guard guard(_lock);
    _cancelled = true;
}

void CleanupWork::checkCancellation(const std::stop_token& task) const {
    bool cancelled;
    {
        std::lock_guard guard(_lock);
        cancelled = _cancelled;
    }
    if (cancelled) throw CancellationError();
    sorvel::checkCancellation(task);
}

void CleanupWork::record(bool deleted) {
    std::lock_guard guard(_lock);
    if (deleted) ++_state.deleted;
    else ++_state.checked;
    if (((_state.checked + _state.deleted) & 127) == 0) _state.lastActivity = Clock::now();
}

CleanupWork::Snapshot CleanupWork::snapshot() const {
    std::lock_guard guard(_lock);
    return _state;
}

}  // namespace sorvel
