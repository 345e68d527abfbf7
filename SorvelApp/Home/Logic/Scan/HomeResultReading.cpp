/*
 * Keeps a borrowed pointer under one mutex that stays locked for the whole callback, so the
 * callback must not call read, end or ended on this object.
 */
#include "SorvelApp/Home/Logic/Scan/HomeResultReading.h"

namespace sorvel {

bool HomeResultReading::read(const std::function<void(const std::vector<JunkCandidate>&)>& read) {
    const std::lock_guard lock(mutex_);
    if (candidates_ == nullptr) return false;
    read(*candidates_);
    return true;
}

void HomeResultReading::end() {
    const std::lock_guard lock(mutex_);
    candidates_ = nullptr;
}

bool HomeResultReading::ended() const {
    const std::lock_guard lock(mutex_);
    return candidates_ == nullptr;
}

}  // namespace sorvel
