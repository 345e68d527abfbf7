/*
 * Judges the measured parts of one finding and words the outcome for the user. readiness() tests
 * the parts with isRemovable() and, only when none passes, turns to waitingReason() or to the
 * first block reason. Nothing is stored between calls, so the answer rests on the parts and their
 * order.
 */
#include "DeveloperScan.h"

#include <algorithm>
#include <iterator>

namespace sorvel::DeveloperScan {

bool isRemovable(const JunkCandidate& part) {
    return part.canReview && part.bytes > 0 && !part.details && !part.scanPartial;
}

DeveloperFinding::Readiness readiness(const std::vector<JunkCandidate>& parts) {
    using Readiness = DeveloperFinding::Readiness;
    const bool anyRemovable = std::any_of(parts.begin(), parts.end(), isRemovable);
    if (anyRemovable) {
        // Parts without bytes hold nothing back: 10 removable bytes beside an empty blocked part
        // is ready, beside 5 blocked bytes it is partly ready.
        auto heldBack = std::find_if(parts.begin(), parts.end(),
                                     [](const JunkCandidate& part) { return part.bytes > 0 && !isRemovable(part); });
        if (heldBack == parts.end()) return Readiness::ready();
        return Readiness::partlyReady(heldBack->blockReason.value_or(std::string(mustStayText)));
    }
    // Something waited for wins over block reasons, wherever it stands.
    for (const auto& part : parts)
        if (!part.appsToQuit.empty() || !part.toolsToClose.empty()) return Readiness::waiting(waitingReason(part));
    for (const auto& part : parts)
        if (part.blockReason) return Readiness::blocked(*part.blockReason);
    // Also the answer for an empty list.
    return Readiness::blocked(std::string(Readiness::nothingRemovableText));
}

std::string waitingReason(const JunkCandidate& part) {
    if (!part.toolsToClose.empty()) {
        // The set is already in ascending order; at most three names are shown.
        std::string names;
        // The minimum keeps the iterator inside a shorter set. Four tools give three names and
        // "are".
        auto end = std::next(part.toolsToClose.begin(), std::min<std::ptrdiff_t>(3, std::ssize(part.toolsToClose)));
        for (auto it = part.toolsToClose.begin(); it != end; ++it) {
            if (!names.empty()) names += ", ";
            names += *it;
        }
        const bool one = part.toolsToClose.size() == 1;
        return names + (one ? " is" : " are") + " running. Quit " + (one ? "it" : "them") + ", then scan again.";
    }
    if (part.blockReason) return *part.blockReason;
    return std::string(quitAppText);
}

}  // namespace sorvel::DeveloperScan
