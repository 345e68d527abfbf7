// Locations of the scan's result lent to a cleanup's worker instead of copied in the window's turn: the worker
// copies them when it needs them, and the scan controller has them copied first should the result change before.
// So the cleanup gets exactly what was chosen at the click, and copying tens of thousands of locations never holds
// the window.
//
// Made and settled on the main thread; taken on any thread.
#pragma once

#include "SorvelScanner/Junk/JunkCandidate.h"

#include <mutex>
#include <vector>

namespace sorvel {

class HomeLentLocations {
public:
    // `lent` point into the scan's result and stay valid until `settle` or `take`.
    explicit HomeLentLocations(std::vector<const JunkCandidate*> lent);

    // The copies, made now unless made already; the locations are handed over once, later calls get none.
    std::vector<JunkCandidate> take();
    // Copies what was not yet taken: the result is about to change.
    void settle();

private:
    void copyLocked();

    std::mutex mutex_;
    std::vector<const JunkCandidate*> lent_;
    std::vector<JunkCandidate> copies_;
};

}  // namespace sorvel
