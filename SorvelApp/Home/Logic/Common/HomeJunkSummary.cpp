/*
 * Splits discovered locations into the ready, quit, waiting and needs-check totals. Both candidate
 * constructors first reduce their locations to Items and then delegate to the Item constructor, so
 * the grouping is decided in one loop whatever the input.
 */
#include "SorvelApp/Home/Logic/Common/HomeJunkSummary.h"

#include "SorvelApp/Home/Logic/Common/HomeQuitPrompt.h"
#include "platform/SaturatingMath.h"

#include <algorithm>

namespace sorvel {

namespace {

// Filled by position, so the values must keep the order of Item's fields; `canReview` becomes
// `ready`.
HomeJunkSummary::Item item(const JunkCandidate& candidate) {
    return {HomeQuitPrompt::netSize(candidate), candidate.isDiscoveredJunk(), candidate.canReview,
            candidate.isCleanupCandidate(), candidate.isQuitToClean()};
}

std::vector<HomeJunkSummary::Item> items(const std::vector<JunkCandidate>& candidates) {
    std::vector<HomeJunkSummary::Item> counted;
    for (const auto& candidate : candidates) counted.push_back(item(candidate));
    return counted;
}

std::vector<HomeJunkSummary::Item> items(const std::vector<const JunkCandidate*>& candidates) {
    std::vector<HomeJunkSummary::Item> counted;
    for (const JunkCandidate* candidate : candidates) counted.push_back(item(*candidate));
    return counted;
}

}  // namespace

HomeJunkSummary::HomeJunkSummary(const std::vector<Item>& items) {
    for (const auto& item : items) {
        if (!item.discovered) continue;
        // A negative size adds 0 bytes, but its item still raises the counts.
        const std::int64_t bytes = std::max<std::int64_t>(0, item.bytes);
        discoveredBytes = SaturatingMath::addBytes(discoveredBytes, bytes);
        ++discoveredCount;
        // The order of the tests decides the group. A reviewable cleanup candidate is ready even
        // if `quitToClean` is also set; one that is not reviewable goes to quit when flagged so,
        // and to waiting otherwise.
        if (item.cleanupCandidate && item.ready) {
            readyBytes = SaturatingMath::addBytes(readyBytes, bytes);
            ++readyCount;
        } else if (item.quitToClean) {
            quitBytes = SaturatingMath::addBytes(quitBytes, bytes);
            ++quitCount;
        } else if (item.cleanupCandidate) {
            waitingBytes = SaturatingMath::addBytes(waitingBytes, bytes);
            ++waitingCount;
        } else {
            needsCheckBytes = SaturatingMath::addBytes(needsCheckBytes, bytes);
            ++needsCheckCount;
        }
    }
}

HomeJunkSummary::HomeJunkSummary(const std::vector<JunkCandidate>& candidates) : HomeJunkSummary(items(candidates)) {}

HomeJunkSummary::HomeJunkSummary(const std::vector<const JunkCandidate*>& candidates)
    : HomeJunkSummary(items(candidates)) {}

}  // namespace sorvel
