/*
 * Adapts a finished candidate list to the `cleanJunk` overload that takes a callable, sharing the
 * list so that copying the callable copies no candidates.
 */
#include "CleanupEngine.h"

#include "SorvelScanner/Junk/JunkCandidate.h"

#include <memory>
#include <utility>

namespace sorvel {

void CleanupEngine::cleanJunk(std::vector<JunkCandidate> candidates, bool quitToCleanAllowed,
                              std::vector<CleanupRequest> including, Completion completion) {
    auto held = std::make_shared<std::vector<JunkCandidate>>(std::move(candidates));
    // Moves the list out, so the callable can deliver it only once.
    cleanJunk([held] { return std::move(*held); }, quitToCleanAllowed, std::move(including), std::move(completion));
}

}  // namespace sorvel
