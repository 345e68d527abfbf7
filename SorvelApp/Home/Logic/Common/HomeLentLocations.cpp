/*
 * Whichever of `take` and `settle` comes first copies the lent locations under the mutex and drops
 * the pointers, so a later call no longer reads the scan's result.
 */
#include "SorvelApp/Home/Logic/Common/HomeLentLocations.h"

#include <utility>

namespace sorvel {

HomeLentLocations::HomeLentLocations(std::vector<const JunkCandidate*> lent) : lent_(std::move(lent)) {}

void HomeLentLocations::copyLocked() {
    if (lent_.empty()) return;
    copies_.reserve(lent_.size());
    for (const JunkCandidate* location : lent_) copies_.push_back(*location);
    std::vector<const JunkCandidate*>().swap(lent_);
}

std::vector<JunkCandidate> HomeLentLocations::take() {
    const std::lock_guard lock(mutex_);
    copyLocked();
    return std::exchange(copies_, {});
}

void HomeLentLocations::settle() {
    const std::lock_guard lock(mutex_);
    copyLocked();
}

}  // namespace sorvel
