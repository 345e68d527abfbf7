// The scan's result read on a worker while it stays as it is, instead of copied in the window's turn: the worker
// reads it under the reading's lock, and the scan controller ends the reading before it changes the result, waiting
// for a read under way.
//
// Made and ended on the main thread; read on any thread.
#pragma once

#include "SorvelScanner/Junk/JunkCandidate.h"

#include <functional>
#include <mutex>
#include <vector>

namespace sorvel {

class HomeResultReading {
public:
    // `candidates` are the result's and stay valid until `end`.
    explicit HomeResultReading(const std::vector<JunkCandidate>& candidates) : candidates_(&candidates) {}

    // Calls `read` with the candidates unless the reading has ended; answers whether it did.
    bool read(const std::function<void(const std::vector<JunkCandidate>&)>& read);
    // The result is about to change: no read starts after this, and one under way is waited for.
    void end();
    bool ended() const;

private:
    mutable std::mutex mutex_;
    const std::vector<JunkCandidate>* candidates_;
};

}  // namespace sorvel
